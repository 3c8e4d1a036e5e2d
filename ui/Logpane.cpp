/*
 * Routes the program's log into a text control and wires the control's menu actions for as long as
 * the pane lives.
 */
#include "ui/Logpane.h"

#include <QAction>
#include <QMenu>
#include <QTextEdit>

#include "support/Logger.h"
#include "ui/Formmainlayout.h"
#include "ui/Richedithelpers.h"

TLogPane::TLogPane(QTextEdit* log, QMenu* popup, const TFormMainActions& actions, QObject* parent)
    : QObject(parent), sink(std::make_unique<RichEditLogSink>(log)) {
    log->clear();
    SetLogSink(sink.get());
    connect(actions.clearLog, &QAction::triggered, this, [] { ClearLog(); });
    connect(actions.copyLog, &QAction::triggered, log, &QTextEdit::copy);
    connect(actions.selectAllLog, &QAction::triggered, log, &QTextEdit::selectAll);
    connect(log, &QTextEdit::copyAvailable, actions.copyLog, &QAction::setEnabled);
    // copyAvailable reports only changes, and the emptied log has no selection yet.
    actions.copyLog->setEnabled(false);
    log->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(log, &QWidget::customContextMenuRequested, this,
            [log, popup](const QPoint& pos) { popup->popup(log->mapToGlobal(pos)); });
}

TLogPane::~TLogPane() {
    // A sink set by someone else stays. Our own must be taken out before the member is destroyed,
    // or the logger would keep a dangling pointer.
    if (GetLogSink() == sink.get()) SetLogSink(nullptr);
}
