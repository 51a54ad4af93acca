#pragma once
// The record types' pictures for the tree and the Application menu, by resource name: "MNI"
// (a person), "MBI" (a business), "MVI" (a vehicle), "MHI" (a vessel). They are drawn, so
// that they stay sharp at any size.

#include <QPixmap>

// A picture of the size given; an empty picture for an unknown name.
QPixmap RecordTypePicture(const QString& resourceName, int size = 32);
