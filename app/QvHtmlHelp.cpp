#include "app/QvHtmlHelp.h"

#include "data/LoginUI.h"
#include "data/QuorvaneCfg.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString HelpFileName = QStringLiteral("Tindaris_ZUDAruvu.chm");
constexpr qint64 CopyBlockSize = 4096;
// Numbered names tried before the copy gives up.
constexpr int MaxNumberedNames = 1000;

bool HasSuffix(const QString& fileName, const QString& suffix) {
    return QFileInfo(fileName).suffix().compare(suffix, Qt::CaseInsensitive) == 0;
}

// Copies block by block into the opened target; then gives the copy the source's time
// stamps and permissions.
bool CopyFileContents(QFile& source, QFile& target) {
    QByteArray block;
    do {
        block = source.read(CopyBlockSize);
        if (block.isNull() && source.error() != QFileDevice::NoError)
            return false;
        if (target.write(block) != block.size())
            return false;
    } while (block.size() == CopyBlockSize);
    // The times are set on the open file, after its last write.
    if (!target.flush())
        return false;
    for (const QFileDevice::FileTime time :
         {QFileDevice::FileModificationTime, QFileDevice::FileAccessTime}) {
        if (!target.setFileTime(source.fileTime(time), time))
            return false;
    }
    target.close();
    return target.setPermissions(source.permissions());
}

}  // namespace

TQvHtmlHelp::TQvHtmlHelp(IMessageUI& ui, TSiteEnvironment environment, TOpener opener)
    : FUi(ui), FEnvironment(std::move(environment)), FOpener(std::move(opener)) {}

// The private folder takes the local copies with it.
TQvHtmlHelp::~TQvHtmlHelp() = default;

bool TQvHtmlHelp::OpenWithDesktop(const QString& fileName) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

void TQvHtmlHelp::ShowHelp() {
    if (HasSuffix(FHelpFile, QStringLiteral("hlp")))
        Open(QDir::cleanPath(QFileInfo(FHelpFile).absoluteFilePath()));
    else
        OpenHTMLHelpFile(FHelpFile);
}

void TQvHtmlHelp::OpenHTMLHelpFile(const QString& helpFileName) {
    const QString fullName = QDir::cleanPath(QFileInfo(helpFileName).absoluteFilePath());
    if (!QFileInfo(fullName).isFile()) {
        FUi.ShowMessage(TMessageKind::Error, QStringLiteral("Help file '%1' not found.").arg(fullName));
        return;
    }
    if (const auto known = FLocalCopies.find(fullName); known != FLocalCopies.end()) {
        if (QFileInfo::exists(known->TempFileName)) {
            Open(known->TempFileName);
            return;
        }
        FLocalCopies.erase(known);
    }
    if (HasSuffix(fullName, QStringLiteral("chm")) && OnNetworkShare(fullName)) {
        if (const QString copy = CopyToLocalFolder(fullName); !copy.isEmpty()) {
            FLocalCopies.insert(fullName, {copy});
            Open(copy);
            return;
        }
    }
    Open(fullName);
}

bool TQvHtmlHelp::OnNetworkShare(const QString& fileName) const {
    if (!FEnvironment.MountedVolumes)
        return false;
    const TMountedVolume* volume =
        VolumeHolding(FEnvironment.MountedVolumes(), QFileInfo(fileName).canonicalFilePath());
    return volume && IsNetworkVolume(*volume);
}

QString TQvHtmlHelp::CopyToLocalFolder(const QString& fileName) {
    if (!FLocalFolder)
        FLocalFolder = std::make_unique<QTemporaryDir>();
    if (!FLocalFolder->isValid())
        return {};
    QFile source(fileName);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QFileInfo info(fileName);
    const QDir folder(FLocalFolder->path());
    for (int number = -1; number < MaxNumberedNames; ++number) {
        const QString name = number < 0
                                 ? info.fileName()
                                 : info.completeBaseName() + QString::number(number) + QStringLiteral(".CHM");
        QFile target(folder.filePath(name));
        // Names are told apart without regard to case, as the help's own platform does.
        if (!FindPathIgnoringCase(target.fileName()).isEmpty())
            continue;
        if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (target.exists())
                continue;
            return {};
        }
        if (CopyFileContents(source, target))
            return target.fileName();
        target.remove();
        return {};
    }
    return {};
}

void TQvHtmlHelp::Open(const QString& fileName) {
    if (!FOpener(fileName))
        FUi.ShowMessage(TMessageKind::Error,
                        QStringLiteral("No program of this desktop opens the help file '%1'.").arg(fileName));
}

QString SiteHelpFile(const TQuorvaneIni& site) {
    return QDir::cleanPath(QDir(site.QuorvaneIniFolder()).absoluteFilePath(site.HelpFilePath()) + u'/' +
                           HelpFileName);
}
