#pragma once
// Feeds one arbitrary input to the licence parser as the scan dialog would, in both
// formats, and checks what must hold for every input.

#include <QByteArrayView>
#include <QString>

// Empty when every check held, otherwise what went wrong. A conversion error from a
// state rule of the magnetic stripe is the one failure expected; any other exception
// passes through as a finding.
QString CheckLicenceInput(QByteArrayView bytes, const QString& tagFile);
