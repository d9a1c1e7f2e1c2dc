#pragma once
#include <stdexcept>
#include <string>

// Fetching or swapping an item a list does not have.
class EListIndexError : public std::out_of_range {
 public:
  explicit EListIndexError(int index)
      : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}
};
