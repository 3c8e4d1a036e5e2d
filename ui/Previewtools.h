// The preview pane's controls, laid out in rows that are each whole at the pane's narrowest
// width: the line about the entry, the picture's zoom and commands, its background, alpha and
// channel, a texture's plane, the bytes' command and the find bar. Which rows show depends on
// the page; the pane's narrowest width holds the widest of them all, so that the list beside
// it does not move when another kind of file is chosen.
#pragma once

#include <QCoreApplication>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TElidedLabel;

struct TPreviewTools {
    Q_DECLARE_TR_FUNCTIONS(TPreviewPane)

  public:
    // Makes the controls as children of pane and adds them to layout, top to bottom.
    TPreviewTools(QWidget* pane, QVBoxLayout* layout);
    // The narrowest width at which every row shows whole, shown or not.
    int MinimumWidth() const;

    QTabBar* tabs;
    TElidedLabel* info;
    QLabel* note;
    // The picture's rows.
    QWidget* pictureTools;
    QToolButton* fit;
    QToolButton* actual;
    QLabel* zoom;
    QToolButton* save;
    QToolButton* copy;
    QComboBox* background;
    QCheckBox* alpha;
    QComboBox* channel;
    // A texture's plane.
    QWidget* planeTools;
    QLabel* mipLabel;
    QSpinBox* mip;
    QLabel* imageLabel;
    QComboBox* image;
    QLabel* sliceLabel;
    QSpinBox* slice;
    // The bytes' row.
    QWidget* bytesTools;
    QToolButton* goTo;
    // Find in the text or the bytes.
    QWidget* findTools;
    QLineEdit* findField;
    QToolButton* findPrevious;
    QToolButton* findNext;
    QLabel* findStatus;
    QToolButton* findClose;
};
