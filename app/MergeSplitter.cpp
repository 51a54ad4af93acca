#include "app/MergeSplitter.h"

#include <QMouseEvent>
#include <QSplitterHandle>

namespace {

constexpr int HandleWidth = 5;

// The handle moves the tree through the splitter's rule instead of the usual clamping.
class TMergeSplitterHandle : public QSplitterHandle {
public:
    explicit TMergeSplitterHandle(TMergeSplitter* splitter) : QSplitterHandle(Qt::Horizontal, splitter) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            FGrip = event->position().toPoint().x();
        QSplitterHandle::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton))
            return QSplitterHandle::mouseMoveEvent(event);
        const int treeWidth = mapToParent(event->position().toPoint()).x() - FGrip;
        static_cast<TMergeSplitter*>(splitter())->MoveTree(treeWidth);
    }

private:
    int FGrip = 0;
};

}  // namespace

TMergeSplitter::TMergeSplitter(QWidget* tree, QWidget* mergePanel, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), FTree(tree), FMergePanel(mergePanel) {
    setObjectName(QStringLiteral("spMerge"));
    setHandleWidth(HandleWidth);
    setChildrenCollapsible(false);
    addWidget(tree);
    addWidget(mergePanel);
    // Narrowing the window takes from the merge panel first.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
}

std::optional<int> TMergeSplitter::WindowGrowth(int newTreeWidth, int treeWidth, int mergeWidth,
                                                int mergeMinimum, int handleWidth, int clientWidth,
                                                bool maximized) {
    if (maximized && clientWidth - handleWidth - mergeMinimum < newTreeWidth)
        return std::nullopt;
    return std::max(0, newTreeWidth - treeWidth - mergeWidth + mergeMinimum);
}

bool TMergeSplitter::MoveTree(int newTreeWidth) {
    newTreeWidth = std::max(newTreeWidth, FTree->minimumWidth());
    QWidget* window = this->window();
    const std::optional<int> growth =
        WindowGrowth(newTreeWidth, FTree->width(), FMergePanel->width(), FMergePanel->minimumWidth(),
                     handleWidth(), width(), window->isMaximized());
    if (!growth)
        return false;
    if (*growth > 0) {
        // The tree takes its width once the window is wider.
        FPendingTreeWidth = newTreeWidth;
        window->resize(window->width() + *growth, window->height());
        return true;
    }
    setSizes({newTreeWidth, width() - handleWidth() - newTreeWidth});
    return true;
}

QSplitterHandle* TMergeSplitter::createHandle() {
    return new TMergeSplitterHandle(this);
}

void TMergeSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    if (const std::optional<int> pending = std::exchange(FPendingTreeWidth, std::nullopt))
        setSizes({*pending, width() - handleWidth() - *pending});
}
