// The log below the list: the program's log lines shown in a text control, with its context
// menu (Copy, Select All, Clear Log).
#pragma once

#include <QObject>
#include <memory>

class QMenu;
class QTextEdit;
class RichEditLogSink;
struct TFormMainActions;

class TLogPane : public QObject {
    Q_OBJECT
  public:
    // Empties log and makes it where the program's log lines go from now on; popup and the
    // actions Copy, Select All and Clear Log act on it.
    TLogPane(QTextEdit* log, QMenu* popup, const TFormMainActions& actions,
             QObject* parent = nullptr);
    // Log lines go nowhere once the pane has gone.
    ~TLogPane() override;

  private:
    std::unique_ptr<RichEditLogSink> sink;
};
