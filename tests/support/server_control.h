#pragma once
// For tests run by tests/pulse/with_server.sh: asking the script to do
// something to the sound server (stop it, start it, move the stream, record
// a sink), and reading what a recording of the server holds.
#include "support/sound_segments.h"

#include <QString>
#include <vector>

// Asks the script that runs the test to do `command` to the server, and
// waits until it is done; what it said back ("done" when it did it).
QString AskServer(const QString& command);
#define ASK_SERVER(command) QCOMPARE(AskServer(command), QString("done"))

// The stretches of sound in a recording the server made.
std::vector<TSoundSegment> SoundsIn(const QString& path);
// "start+duration" of each, in ms, for a failure's message.
QString Describe(const std::vector<TSoundSegment>& sounds);
