/*
 * Sends two events whose handler throws and checks that control returns to the test each time,
 * with one message per exception recorded in the fake services.
 */
#include "ui/Application.h"

#include <QEvent>
#include <QObject>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/ui/Uitesthelpers.h"

namespace {

class Thrower : public QObject {
  public:
    bool throwStd = true;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        if (throwStd) throw std::runtime_error("handler failed");
        // An int carries no what() text, which makes this the case without a description.
        throw 42;
    }
};

TEST(ApplicationTest, ExceptionFromAnEventHandlerIsShownAndTheProgramGoesOn) {
    auto* application = static_cast<TApplication*>(QCoreApplication::instance());
    FakeUiServices services;
    application->SetServices(&services);
    Thrower thrower;
    QEvent first(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &first);
    thrower.throwStd = false;
    QEvent second(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &second);
    // The application object outlives the local services, so detach them before an ASSERT below
    // can return early.
    application->SetServices(nullptr);

    ASSERT_EQ(services.messages.size(), 2u);
    EXPECT_EQ(services.messages[0].text, "handler failed");
    EXPECT_EQ(services.messages[0].icon, TMessageIcon::Error);
    EXPECT_EQ(services.messages[1].text, "");  // not a std::exception: an empty message
}

}  // namespace
