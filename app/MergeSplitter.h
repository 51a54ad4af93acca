#pragma once
// The splitter between the tree of record types and the merge panel. The tree keeps its width
// while the window narrows, until the merge panel is at its minimum. A drag that would push
// the merge panel below its minimum widens the window by as much, unless the window is
// maximised: there the drag stops at the merge panel's minimum.

#include <QSplitter>

#include <optional>

class TMergeSplitter : public QSplitter {
    Q_OBJECT

public:
    // Holds tree on the left and mergePanel on the right.
    TMergeSplitter(QWidget* tree, QWidget* mergePanel, QWidget* parent = nullptr);

    // By how much the window must widen for the tree to take newTreeWidth; none when the
    // window is maximised and cannot give the room.
    static std::optional<int> WindowGrowth(int newTreeWidth, int treeWidth, int mergeWidth, int mergeMinimum,
                                           int handleWidth, int clientWidth, bool maximized);

    // Moves the splitter so that the tree is newTreeWidth wide, widening the window where
    // needed; false when the move is refused.
    bool MoveTree(int newTreeWidth);

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* FTree;
    QWidget* FMergePanel;
    // The tree width waiting for the window to widen.
    std::optional<int> FPendingTreeWidth;
};
