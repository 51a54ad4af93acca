#pragma once
// What a user does with the scan dialog, for the suites that open it through the program: it is
// answered from inside its event loop.

#include "licence/ui/fmDriverLicenseScan.h"
#include "tests/support/Widgets.h"

#include <QPushButton>

#include <functional>

// Does what the user does in the scan dialog shown next, and cancels the scan when the user
// leaves the dialog open; for as long as the answer lives.
[[nodiscard]] inline std::unique_ptr<QTimer> WhenScanDialog(
    std::function<void(TfrmDriverLicenseScan&)> user) {
    return WhenModal([user = std::move(user)](QWidget& modal) {
        auto* dialog = qobject_cast<TfrmDriverLicenseScan*>(&modal);
        ASSERT_TRUE(dialog);
        user(*dialog);
        if (dialog->isVisible())
            QTest::mouseClick(Child<QPushButton>(*dialog, "btnCancelScan"), Qt::LeftButton);
    });
}

// Accepts the scan once the dialog shows it.
inline void AcceptShownScan(TfrmDriverLicenseScan& dialog) {
    auto* accept = Child<QPushButton>(dialog, "btnAcceptScan");
    ASSERT_TRUE(QTest::qWaitFor([accept] { return accept->isEnabled(); }, 3000));
    QTest::mouseClick(accept, Qt::LeftButton);
}
