/*
 * Sends key events to a widget while a monitor for Escape exists and again after its scope ends.
 * The handler's count and the widget's count together show which side got each press, and both
 * carry over from one step to the next.
 */
#include "views/dashboard/LocalKeyMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Counts the key presses that reach it.
class KeyTarget final : public QWidget {
public:
    int keyEvents = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keyEvents; }
};

TEST(LocalKeyMonitor, TakesItsKeyAndItsShortcutsFromEveryWidget)
{
    KeyTarget target;
    int handled = 0;
    {
        LocalKeyMonitor monitor(Qt::Key_Escape, [&] { ++handled; });

        // Claimed, so no shortcut on Escape fires, and the press that follows comes here.
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::ShiftModifier);
        // Starts the event unaccepted, so the acceptance checked below can only come from its
        // delivery.
        override.ignore();
        QApplication::sendEvent(&target, &override);
        EXPECT_TRUE(override.isAccepted());
        EXPECT_EQ(handled, 0);

        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
        QApplication::sendEvent(&target, &press);
        EXPECT_EQ(handled, 1);
        EXPECT_EQ(target.keyEvents, 0);

        QKeyEvent other(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&target, &other);
        EXPECT_EQ(target.keyEvents, 1);
        EXPECT_EQ(handled, 1);
    }
    // The monitor is destroyed by now, so Escape reaches the widget: its count goes from 1
    // (Return) to 2.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    EXPECT_EQ(target.keyEvents, 2);
    EXPECT_EQ(handled, 1);
}

} // namespace
