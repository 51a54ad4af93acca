#include "site/tds/TdsLogin.h"

#include "site/tds/TdsWire.h"

namespace {

namespace Option {
enum : quint8 {
    Version = 0x00,
    Encryption = 0x01,
    InstanceName = 0x02,
    ThreadId = 0x03,
    Mars = 0x04,
    Terminator = 0xFF
};
}
constexpr quint8 EncryptionNotSupported = 0x02;
// OptionFlags2 and OptionFlags3 of LOGIN7
constexpr quint8 IntegratedSecurityFlag = 0x80;
constexpr quint8 ExtensionFlag = 0x10;
// Names and the password of a login hold at most this many characters, as on SQL Server.
constexpr quint16 LongestLoginText = 128;

// The version the endpoint reports: that of a current server, so that clients use what they can.
constexpr quint8 ServerMajor = 16;
constexpr quint16 ServerBuild = 1000;

// The password goes with every byte's halves swapped and XORed with 0xA5.
QByteArray Unscrambled(QByteArray bytes) {
    for (char& byte : bytes) {
        const auto value = static_cast<quint8>(static_cast<quint8>(byte) ^ 0xA5);
        byte = static_cast<char>(static_cast<quint8>((value << 4) | (value >> 4)));
    }
    return bytes;
}

}  // namespace

QByteArray PreLoginResponse() {
    struct TOption {
        quint8 Token;
        QByteArray Data;
    };
    TTdsWriter version;
    version.Byte(ServerMajor);
    version.Byte(0);
    version.UShortBigEndian(ServerBuild);
    version.UShort(0);
    const TOption answer[] = {
        {Option::Version, version.Data()},
        {Option::Encryption, QByteArray(1, static_cast<char>(EncryptionNotSupported))},
        {Option::InstanceName, QByteArray(1, '\0')},
        {Option::ThreadId, QByteArray()},
        {Option::Mars, QByteArray(1, '\0')},
    };
    TTdsWriter header;
    TTdsWriter data;
    const qsizetype headerSize = qsizetype(std::size(answer)) * 5 + 1;
    for (const TOption& option : answer) {
        header.Byte(option.Token);
        header.UShortBigEndian(static_cast<quint16>(headerSize + data.Size()));
        header.UShortBigEndian(static_cast<quint16>(option.Data.size()));
        data.Bytes(option.Data);
    }
    header.Byte(Option::Terminator);
    header.Bytes(data.Data());
    return header.Take();
}

TTdsLogin ParseLogin7(QByteArrayView message) {
    TTdsReader reader(message);
    TTdsLogin login;
    reader.ULong();  // length
    login.TdsVersion = reader.ULong();
    login.PacketSize = reader.ULong();
    reader.Skip(12);  // client program version, process id, connection id
    reader.Byte();    // OptionFlags1
    login.IntegratedSecurity = (reader.Byte() & IntegratedSecurityFlag) != 0;
    reader.Byte();  // TypeFlags
    login.HasFeatureExtension = (reader.Byte() & ExtensionFlag) != 0;
    reader.Skip(8);  // time zone, LCID

    // Offset and length (in characters) of each variable part, in this order.
    const auto text = [&reader, message](bool scrambled = false) {
        const quint16 offset = reader.UShort();
        const quint16 length = reader.UShort();
        if (length > LongestLoginText)
            throw ETdsProtocolError(
                QStringLiteral("A text of the login is longer than %1 characters.").arg(LongestLoginText));
        TTdsReader part(message);
        part.Seek(offset);
        if (!scrambled)
            return part.Ucs2(length);
        // The reader views the bytes: they must outlive it.
        const QByteArray password = Unscrambled(part.Bytes(qsizetype(length) * 2));
        return TTdsReader(password).Ucs2(length);
    };
    login.HostName = text();
    login.UserName = text();
    login.Password = text(true);
    login.AppName = text();
    text();          // server name
    reader.Skip(4);  // extension
    text();          // client interface name
    text();          // language
    login.Database = text();
    return login;
}
