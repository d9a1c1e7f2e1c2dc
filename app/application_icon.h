#pragma once
// The program as the desktop knows it: the id that names its desktop entry,
// its icon and its AppStream metainfo, and the icon itself.
#include <QIcon>
#include <QString>

// The reverse-DNS application id, set once by the build (cmake/app_icon.cmake).
QString ApplicationId();

// The program's icon in every size the build rendered, from the program's
// own resources; the desktop theme's icon of the application id if those
// are missing.
QIcon ApplicationIcon();
