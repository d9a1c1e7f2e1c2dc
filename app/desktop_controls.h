#pragma once
// The desktop's media keys and player controls: the window's song list
// player offered on the session bus through MPRIS2, its calls running the
// player buttons' own handlers while those buttons are enabled, and its
// properties following the buttons.
class TFormMain;
class TMprisService;

// Publishes the window's player on the session bus; the service is a child
// of the window and announces the window's changes after every event.
// Without a session bus, or when the bus refuses the name, it returns null
// and the window goes on as before, silently.
TMprisService* PublishDesktopControls(TFormMain& form);
