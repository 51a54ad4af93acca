#include "tests/app/TestMergeUI.h"

#include "recordtypes/RecordTypes.h"
#include "recordtypes/ui/RecordTypePictures.h"
#include "search/ui/ReportNumberEdit.h"

#include <QCheckBox>
#include <QTabWidget>

namespace {

constexpr int IdPage = 1;

}  // namespace

TTestMergeUI::TTestMergeUI(const QString& caption, const TMergeUIContext& context)
    : TMergeUI(CreateRecordTypeMerge(caption, context.ReadSetting, context.Environment),
               std::make_unique<TTestSearchFrame>(context.Search), RecordTypePicture(QStringLiteral("MNI"))) {
}

QString TTestMergeUI::GetAutoMergeWarning() const {
    return QStringLiteral("Merge every group of ") + Merge().MergeData().MainTableName + u'?';
}

void TTestMergeUI::FindRecordByIdentifier(const QString& recordNo) {
    TTestSearchFrame& frame = Frame();
    frame.pcSearch()->setCurrentIndex(IdPage);
    frame.ckDisableFormatting->setChecked(true);
    frame.edtMNINumber->setText(recordNo);
    frame.ExecuteSearch();
}

void RegisterTestRecordTypes(TMergeUIRegistry& registry, const QStringList& captions) {
    for (const QString& caption : captions) {
        registry.RegisterMergeUIClass(caption, [caption](const TMergeUIContext& context) {
            return std::make_unique<TTestMergeUI>(caption, context);
        });
    }
}
