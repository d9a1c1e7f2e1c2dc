#include "audio/pulse_timing.h"

#include <algorithm>

TPulseTiming PulseTimingOf(int queueFrames, int requestFrames, int sinkFrames, int bufferFrames) {
  TPulseTiming timing;
  timing.cushionFrames = std::max(0, queueFrames - requestFrames);
  // Frames are rendered on the pace of a device that asks for each when the
  // server's queue holds the cushion before it (Refill times them so), and
  // heard once the cushion and the sink's buffer have gone ahead of them.
  timing.latencyFrames = timing.cushionFrames + std::max(0, sinkFrames);
  // A command may change frames the server will not take out of its queue
  // before the sink's buffer has gone by once more; those still in the
  // sink's buffer the server would have to take back from it.
  timing.rewritableFrames = std::max(0, timing.cushionFrames - std::max(0, sinkFrames));
  // Behind the last frame rendered: a whole request and a staged buffer
  // more, another request that may come while a command is on its way, and
  // the jitter of the server's asks; and at least the whole queue, which a
  // command that the server's read index places reaches into.
  timing.rewriteReachFrames = std::max(timing.rewritableFrames + 2 * std::max(0, requestFrames),
                                       std::max(0, queueFrames)) +
                              4 * bufferFrames;
  return timing;
}

int64_t UntakenFrameOf(const TReadIndexAnswer& answer) {
  const int64_t firstInStream = answer.readIndexFrames + answer.goneFrames;
  return answer.renderedFrames - answer.stagedFrames - (answer.writtenFrames - firstInStream);
}
