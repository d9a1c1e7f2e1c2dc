#pragma once
// The arithmetic of the PulseAudio output's timing, apart from the server:
// from the queue the server granted, the size of its requests and the
// sink's own buffer, where the stream's frames stand between the mixer and
// the ear, and how far back a command may still change them.
#include <cstdint>

struct TPulseTiming {
  // What the server's queue still holds when it asks for more.
  int cushionFrames = 0;
  // From the steady pace at which frames are rendered to their sound: the
  // cushion, then the sink's buffer.
  int latencyFrames = 0;
  // How far behind the steady frame the output can surely still replace
  // frames, and how far behind the last frame rendered a rewrite reaches at
  // most (the whole queue: the server's read index may place it there).
  int rewritableFrames = 0;
  int rewriteReachFrames = 0;
};

// `queueFrames` and `requestFrames` as granted (tlength and minreq),
// `sinkFrames` the sink's latency, `bufferFrames` the engine's render size.
TPulseTiming PulseTimingOf(int queueFrames, int requestFrames, int sinkFrames, int bufferFrames);

// Where the stream stood when the server told its read index, in frames of
// the stream, and what the client had done by then.
struct TReadIndexAnswer {
  int64_t readIndexFrames = 0;  // the server's read index
  int64_t goneFrames = 0;       // how far the server may have read on while the answer came back
  int64_t renderedFrames = 0;   // the client's frame after the last one rendered
  int64_t stagedFrames = 0;     // rendered and not yet written
  int64_t writtenFrames = 0;    // written to the stream so far
};
// The first frame, in the client's numbers, that the server has not taken:
// the frames rendered, less those staged and those written past the read
// index.
int64_t UntakenFrameOf(const TReadIndexAnswer& answer);
