#pragma once
// A pair of connected pseudo-terminals made by socat: the program opens one end as a COM
// port (the environment maps it), and the test plays the licence reader at the other.

#include <QProcess>
#include <QTemporaryDir>

class TSerialPair {
public:
    // COM comPort becomes the program's end while the pair lives.
    explicit TSerialPair(int comPort);
    ~TSerialPair();
    TSerialPair(const TSerialPair&) = delete;
    TSerialPair& operator=(const TSerialPair&) = delete;

    // The program's end, as the COM port's device.
    QString ProgramEnd() const;
    // Sends bytes from the reader's end.
    void Send(const QByteArray& data) const;
    // Ends socat: both ends go away.
    void Unplug();

private:
    QString ReaderEnd() const;

    QTemporaryDir FFolder;
    QProcess FSocat;
};
