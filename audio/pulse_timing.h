#pragma once
// The arithmetic of the PulseAudio output's timing, apart from the server:
// from the queue the server granted, the size of its requests and the
// sink's own buffer, where the stream's frames stand between the mixer and
// the ear, and how far back a command may still change them.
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
