// Confirm dialogs in the navigator: their texts and buttons, and the
// decision each way of closing gives.
#include "app/widgets/overlay_dialog.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/app/support/wait_for.h"

namespace {

// Title shared by the confirm dialog and the assertions that read it back.
const QString kTitle = "Start over";
const QString kMessage = "Clear all your entries and pencil marks, back to just the clues? Undo can bring them back.";

class OverlayDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    navigator.resize(560, 800);
    // Animation is off so the route stack, geometry and closing can be checked right after each
    // call.
    navigator.setAnimated(false);
    navigator.show();
    navigator.push(home);
  }
  // Opens the standard confirm dialog over home; each decision the callback receives is appended
  // to decisions.
  OverlayDialog* confirm() {
    return showConfirmDialog(home, kTitle, kMessage, "Cancel", "Start Over",
                             [this](bool decision) { decisions.push_back(decision); });
  }

  Navigator navigator;
  QWidget* home = new QWidget();
  // Decisions in the order they were given; a test expects exactly one per dialog.
  std::vector<bool> decisions;
};

TEST_F(OverlayDialogTest, ShowsTitleMessageAndButtonsInOrder) {
  OverlayDialog* dialog = confirm();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(navigator.topRoute(), dialog);
  EXPECT_EQ(dialog->title(), kTitle);
  EXPECT_EQ(dialog->message(), kMessage);
  QPushButton* cancel = dialog->button("Cancel");
  QPushButton* confirmButton = dialog->button("Start Over");
  ASSERT_NE(cancel, nullptr);
  ASSERT_NE(confirmButton, nullptr);
  // Buttons are compared by x position, so cancel must sit left of the confirming button.
  EXPECT_LT(cancel->x(), confirmButton->x()) << "cancel first, the decision last";
  EXPECT_EQ(confirmButton->property("buttonKind").toString(), "filled");
  EXPECT_EQ(cancel->property("buttonKind").toString(), "text");
  EXPECT_TRUE(navigator.rect().contains(dialog->geometry()));
  // With the 560 px navigator from SetUp, this allows a width of at most 480 px.
  EXPECT_LE(dialog->width(), 560 - 80);
}

TEST_F(OverlayDialogTest, EachWayOfClosingGivesItsDecision) {
  struct Case {
    const char* name;
    std::function<void(OverlayDialog*)> act;
    bool decision;
  };
  // Each case closes a fresh dialog one way; tap outside clicks the dialog's parent at (3, 3), off
  // the dialog.
  const Case cases[] = {
      {"confirm", [](OverlayDialog* d) { QTest::mouseClick(d->button("Start Over"), Qt::LeftButton); }, true},
      {"cancel", [](OverlayDialog* d) { QTest::mouseClick(d->button("Cancel"), Qt::LeftButton); }, false},
      {"tap outside", [](OverlayDialog* d) { QTest::mouseClick(d->parentWidget(), Qt::LeftButton, {}, {3, 3}); },
       false},
      {"escape", [this](OverlayDialog*) { QTest::keyClick(&navigator, Qt::Key_Escape); }, false},
  };
  for (const Case& c : cases) {
    // Cleared per case so a callback firing twice, or not at all, fails that case.
    decisions.clear();
    c.act(confirm());
    EXPECT_EQ(decisions, std::vector<bool>{c.decision}) << c.name;
    // Every way of closing also removes the overlay from the navigator's top.
    EXPECT_FALSE(navigator.isOverlayOnTop()) << c.name;
  }
}

TEST_F(OverlayDialogTest, ButtonsWithResultsActionsThatKeepItOpenAndABody) {
  std::vector<QVariant> results;
  // Cancel carries a null QVariant and Delete the string "delete"; the callback records whichever
  // result a button gives.
  OverlayDialog* dialog = showOverlayDialog(home, "Delete game?", QString(),
                                            {{"Cancel", ButtonKind::text, QVariant()},
                                             {"Delete", ButtonKind::destructive, QString("delete")}},
                                            [&results](const QVariant& v) { results.push_back(v); });
  EXPECT_EQ(dialog->message(), QString());
  EXPECT_EQ(dialog->button("Delete")->property("buttonKind").toString(), "destructive");
  int pressed = 0;
  // An action runs its own callback and gives no result, so the dialog stays open.
  dialog->addAction("Later", ButtonKind::outlined, [&pressed] { ++pressed; });
  auto* body = new QWidget();
  body->setFixedHeight(120);
  const int heightBefore = dialog->height();
  dialog->setBody(body);
  // The body is 120 px tall; 100 px leaves slack for layout, and the wait covers a deferred
  // relayout.
  ASSERT_EVENTUALLY(dialog->height() >= heightBefore + 100, 5000) << "the dialog grows around its body";
  QTest::mouseClick(dialog->button("Later"), Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(navigator.isOverlayOnTop());
  QTest::mouseClick(dialog->button("Delete"), Qt::LeftButton);
  // Only Delete gave a result; the Later press added none.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].toString(), "delete");
}

TEST_F(OverlayDialogTest, NoNavigatorNoDialog) {
  QWidget stray;
  // A widget outside any navigator gets no dialog.
  EXPECT_EQ(showConfirmDialog(&stray, kTitle, kMessage, "Cancel", "Reset", {}), nullptr);
}

}  // namespace
