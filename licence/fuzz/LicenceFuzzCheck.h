#pragma once
// Feeds one arbitrary input to the licence parser as the scan dialog would, in both
// formats, and checks what must hold for every input.

#include <QByteArrayView>
#include <QString>

// Empty when every check held, otherwise what went wrong. The parser's own errors
// (EQvError) are expected; any other exception passes through as a finding.
QString CheckLicenceInput(QByteArrayView bytes, const QString& tagFile);
