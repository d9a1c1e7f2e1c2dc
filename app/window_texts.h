#pragma once
// The window's own texts, and the captions that carry its state: several
// subsystems set these and compare them as exact text, so each is written
// here once.
#include <QString>

// The window caption at start, until a song list is opened or saved.
inline const QString kStartCaption = QStringLiteral("Belvorin - by the Belvorin developers");
inline const QString kVersionMessage = QStringLiteral(
    "Belvorin 32bit Version 0.04 (1997/01/25)\r\n"
    "Made by the Belvorin developers");
inline const QString kCautionTitle = QStringLiteral("Caution");
// The error report of a failure that carries no text.
inline const QString kUnknownFailure = QStringLiteral("Unknown failure.");

// ButtonTestPlay while no candidate preview runs, and while one runs.
inline const QString kPreviewIdleCaption = QStringLiteral("Play");
inline const QString kPreviewRunningCaption = QStringLiteral("Stop");
// ButtonPause: the pause state as the user sees it.
inline const QString kPauseCaption = QStringLiteral("Pause");
inline const QString kResumeCaption = QStringLiteral("Resume");
// ButtonCount while no valid total exists.
inline const QString kCountCaption = QStringLiteral("Count");
// LabelPosition while no song is under way.
inline const QString kNoPositionCaption = QStringLiteral("0:0");

// Add and the candidate preview with no candidate selected in the browser.
inline const QString kNoFileSelected = QStringLiteral("No file selected.");
