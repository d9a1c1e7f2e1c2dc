#pragma once
// What a decoder module gives the program that loads it: one function of C
// linkage, named kDecoderFactoryEntry, that returns the module's factory.
// A module is built with the program from the same sources, so both agree
// on TSoundDecoder and TFileReader; it takes the code of those from the
// program itself (audio/module_symbols.list names what it takes).
#include "audio/sound_decoder.h"

// Opens the sound of the file `reader` holds as TFfmpegDecoder::Open does:
// the decoder, taking `reader`; null when the module reads no sound in the
// file, with its reason in `whyNot` when it knew the kind; std::runtime_error
// "<path>: <reason>" for a sound that opens and cannot be played.
using TSoundDecoderFactory = std::unique_ptr<TSoundDecoder> (*)(const QString& path,
                                                                std::unique_ptr<TFileReader>& reader,
                                                                QString& whyNot);
inline constexpr const char* kDecoderFactoryEntry = "belvorin_decoder_factory";
