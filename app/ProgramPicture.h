#pragma once
// The program's picture on the splash and in the about box: records of one person, drawn
// together into one.

#include <QPixmap>
#include <QSize>

// With roomAbove the drawing keeps to the lower part, leaving the upper part light for the
// names that the splash writes over it; else it stands in the middle.
QPixmap ProgramPicture(QSize size, bool roomAbove);
