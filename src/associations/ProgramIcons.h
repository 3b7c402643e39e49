#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace folion {

// The program's own icons, in this order: the application icon, then the
// document icon. An association names the document icon by its index 1.
enum TProgramIconIndex { piApplication = 0, piDocument = 1 };

int ProgramIconCount();
// The name an icon theme knows a program icon by; empty outside the list.
QString ProgramIconName(int index);
// Drawn from vector images, crisp at any size; a null icon outside the list.
QIcon ProgramIcon(int index);

// One size of a program icon; a null image outside the list.
QImage ProgramIconImage(int index, int size);

// The small (16 x 16) image of icon index of a file: an .ico file holds
// several images, a PNG or SVG file one. A null image when there is none.
QImage ExtractSmallIcon(const QString& fileName, int index);
// The same for the running program's own icon list.
QImage ProgramSmallIcon(int index);

}  // namespace folion
