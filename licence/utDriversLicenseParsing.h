#pragma once
// Turns the text read from a US driver licence or identification card into fields.
// Two encodings of the AAMVA card design standard are understood: the three tracks
// of the magnetic stripe, and the PDF417 barcode of AAMVA versions 1 to 3, whose
// elements are found through the configurable tag table. A few states get rules of
// their own on top of the standard.

#include <QDate>
#include <QString>

#include <array>
#include <map>

struct TAAMVA_2D_Element {
    TAAMVA_2D_Element() = default;
    TAAMVA_2D_Element(QString tag, QString data) : sTag(std::move(tag)), sData(std::move(data)) {}

    QString sTag;   // three-character element identifier
    QString sData;  // its value
};

// The element tags of one barcode version; an empty tag finds nothing.
struct TAAMVA_2D_Tags {
    QString Number, Class, ExpirationDate, Name, FirstName, Suffix, Dob, Sex, Height, Weight, EyeColor,
        HairColor, Address, City, State, Zip, AddressRes, CityRes, ZipRes;
};

class TOperatorData {
public:
    static inline const QString ConfigFileName = QStringLiteral("Pellomar.INI");

    // The tag file in the given folder. Windows tools treat its name without regard
    // to case, so a file whose name differs only in case is found too.
    static QString ConfigFileIn(const QString& folder);

    TOperatorData();  // the tag file in the program's folder
    explicit TOperatorData(QString sConfigIni);

    // Forgets the scan and everything parsed from it and reads the tag file again.
    void Reset();

    // Which format sRawData is in; setting either flag clears the other.
    bool AAMVA_Format() const { return FAAMVA_Format; }
    void SetAAMVA_Format(bool value);
    bool AAMVA_2D_Format() const { return FAAMVA_2D_Format; }
    void SetAAMVA_2D_Format(bool value);

    // Sets the format by the scan's first character after any byte-order mark: "%" the
    // magnetic stripe, "@" the barcode. False, with both flags cleared, for anything else.
    bool SetFormatOf(const QString& sTempData);

    // Whether the text is complete in the current format; false when no format is set.
    // A barcode is complete when every subfile that its header declares has arrived,
    // which a subfile's segment terminator shows even where its declared length is wrong.
    bool IsAllDataRead(const QString& sTempData) const;

    // When bAllDataRead is set, parses sRawData in the current format into the
    // fields below, without the blanks that cards pad them with. Throws EConvertError
    // where a state rule expects digits that the data lacks.
    void ParseData();

    // The date of birth; null when absent or not a valid date.
    QDate DOB() const { return FDOB; }

    int AAMVA_2D_Version = 0;  // 0 when not read
    QString sRawData;          // the complete scanned text
    QString sDebugData;        // where the barcode disagrees with its header, then its elements; a line each
    QString sNumber, sNumberOverFlow, sClass, sExpirationDate, sFName, sMName, sLName, sSuffix, sDob, sSex,
        sHgt, sWgt, sEyeClr, sHairClr, sAddress, sCity, sState, sZip;
    bool bAllDataRead = false;

private:
    struct TTagLess {
        bool operator()(const QString& a, const QString& b) const {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    };

    void ReadTags();
    void ClearParsedFields();
    const TAAMVA_2D_Tags& TagsOf(int version) const;
    const TAAMVA_2D_Element* FindElement(const QString& tag) const;
    QString Element(const QString& tag) const;
    QString ElementOrResidence(const QString& tag, const QString& residenceTag) const;

    void ParseMagnetic();
    void ParseTrack1(QStringView track);
    void ParseTrack2(QStringView track);
    void ParseTrack3(QStringView track);
    void ApplyMagneticStateRules();
    void ApplyMagneticDates();

    void ParseBarcode();
    void AddElements(QStringView subfile, QChar separator, QChar terminator);
    void ParseBarcodeNames(const TAAMVA_2D_Tags& tags);
    void ApplyBarcodeStateRules();

    QString FConfigIni;
    QDate FDOB;
    bool FAAMVA_Format = false;
    bool FAAMVA_2D_Format = false;
    std::map<QString, TAAMVA_2D_Element, TTagLess> FAAMVA_2D_ValueList;  // first occurrence of a tag wins
    std::array<TAAMVA_2D_Tags, 3> FTags;                                 // versions 1 to 3
};
