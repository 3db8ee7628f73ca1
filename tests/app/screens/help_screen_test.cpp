// The help viewer: every page and every link of the shipped pages, the
// history with its back button, refused link targets, the missing-page
// error, and the page turn that opens and closes the viewer.
#include "app/screens/help_screen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "app/app_routes.h"
#include "app/app_state.h"
#include "app/theme/app_theme.h"
#include "tests/app/screens/screen_fixtures.h"
#include "tests/app/support/wait_for.h"

namespace {

QStringList helpPages() { return QDir(":/assets/help").entryList({"*"}, QDir::Files, QDir::Name); }

// The link targets of the page shown, in document order.
QStringList linksOf(const HelpScreen& help) {
  QStringList links;
  const QTextDocument* document = help.browser()->document();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor()) links << it.fragment().charFormat().anchorHref();
  links.removeDuplicates();
  return links;
}

bool showsError(const HelpScreen& help) { return help.currentText().startsWith("<h3>Error</h3>"); }

QToolButton* backButton(const HelpScreen& help) { return help.findChild<QToolButton*>("helpBack"); }

class HelpScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    help.resize(kPortraitSize);
    help.show();
  }
  // Clicks the button found by the name "helpBack", so each test presses back as a user does
  // rather than calling into the history.
  void back() { QTest::mouseClick(backButton(help), Qt::LeftButton); }
  QStringList history() const { return help.history(); }

  // The viewer under test starts with a history of only "index.html", as the first test checks.
  HelpScreen help;
};

TEST_F(HelpScreenTest, OpensAtTheIndexWithoutBackButton) {
  // The index is the only entry, so there is nothing to go back to and the back button stays
  // hidden.
  EXPECT_EQ(history(), QStringList{"index.html"});
  EXPECT_FALSE(help.isLoading());
  EXPECT_FALSE(backButton(help)->isVisible());
  EXPECT_TRUE(help.browser()->toPlainText().contains("Kivara help"));
}

TEST_F(HelpScreenTest, EveryPageLoadsAndEveryLinkReachesAPage) {
  // The files of the resource folder, sorted by name, stand for the shipped pages; anything added
  // to that folder is checked like any other page.
  const QStringList pages = helpPages();
  ASSERT_TRUE(pages.contains("index.html"));
  ASSERT_GE(pages.size(), 7);  // the index and its six pages
  // Starts with the index because a viewer opens there, so the index counts as reached even if no
  // page links to it.
  std::set<QString> reached = {"index.html"};
  // Each page gets its own viewer, and each link below gets a fresh viewer opened at that page, so
  // one link's history or failure never affects the next.
  for (const QString& page : pages) {
    HelpScreen viewer;
    ASSERT_TRUE(viewer.followLink(page)) << page.toStdString();
    ASSERT_FALSE(showsError(viewer)) << page.toStdString();
    const QStringList links = linksOf(viewer);
    EXPECT_FALSE(links.isEmpty()) << page.toStdString() << " leads nowhere";
    for (const QString& link : links) {
      HelpScreen follower;
      follower.followLink(page);
      EXPECT_TRUE(follower.followLink(link)) << page.toStdString() << " -> " << link.toStdString();
      EXPECT_FALSE(showsError(follower)) << page.toStdString() << " -> " << link.toStdString();
      // A followed link that loads is pushed as the last history entry, which is what "reaches a
      // page" means here.
      EXPECT_EQ(follower.history().last(), link);
      reached.insert(link);
    }
  }
  // Every page must be the target of at least one link (or be the index); an orphan page fails
  // here by name.
  for (const QString& page : pages) EXPECT_TRUE(reached.count(page)) << page.toStdString() << " has no link to it";
}

TEST_F(HelpScreenTest, HistoryGrowsWithLinksAndBackReturns) {
  // Two links grow the history to three entries, and the back button appears once there is
  // something to return to.
  help.followLink("playing.html");
  help.followLink("boards.html");
  EXPECT_EQ(history(), (QStringList{"index.html", "playing.html", "boards.html"}));
  EXPECT_TRUE(backButton(help)->isVisible());
  help.followLink("boards.html");  // the page shown
  EXPECT_EQ(history(), (QStringList{"index.html", "playing.html", "boards.html"}));

  // Each back drops the last entry and shows the page before it; the plain text checks that the
  // browser really switched content, not just the list.
  back();
  EXPECT_EQ(history(), (QStringList{"index.html", "playing.html"}));
  EXPECT_TRUE(help.browser()->toPlainText().startsWith("How to play"));
  back();
  EXPECT_EQ(history(), QStringList{"index.html"});
  EXPECT_FALSE(backButton(help)->isVisible());
  EXPECT_TRUE(help.browser()->toPlainText().startsWith("Kivara help"));
}

TEST_F(HelpScreenTest, OnlyBarePageNamesAreFollowed) {
  // Fragments, queries, relative or absolute paths, URLs, wrong extensions or case, spaces,
  // markup, an empty stem and a trailing newline are all refused.
  const char* refused[] = {
      "",
      "#contents",
      "playing.html#keys",
      "playing.html?x=1",
      "../playing.html",
      "./playing.html",
      "/playing.html",
      "help/playing.html",
      "http://kivara.example/playing.html",
      "qrc:/assets/help/playing.html",
      "file:///etc/passwd.html",
      "playing.htm",
      "playing.HTML",
      "notes.html.txt",
      "pla ying.html",
      "<b>x</b>.html",
      ".html",
      "playing.html\n",
  };
  help.followLink("playing.html");
  const QString shown = help.currentText();
  // For each refused target, both the static check and a real follow must fail, and the shown page
  // and history must stay exactly as before.
  for (const char* target : refused) {
    EXPECT_FALSE(HelpScreen::isPageName(target)) << target;
    EXPECT_FALSE(help.followLink(target)) << target;
    EXPECT_EQ(history(), (QStringList{"index.html", "playing.html"})) << target;
    EXPECT_EQ(help.currentText(), shown) << target;
  }
  // Accepted names may mix case, digits, underscores and hyphens before a lower-case ".html".
  for (const char* name : {"index.html", "a.html", "Hints_2-b.html"}) EXPECT_TRUE(HelpScreen::isPageName(name)) << name;
}

TEST_F(HelpScreenTest, MissingPageShowsTheErrorAndKeepsTheHistory) {
  help.followLink("playing.html");
  // A well-formed but missing name is still followed (true) and shows the error text, yet it is
  // not added to the history.
  EXPECT_TRUE(help.followLink("no-such-page.html"));
  EXPECT_TRUE(showsError(help));
  EXPECT_EQ(help.browser()->toPlainText(), "Error\nCould not load: no-such-page.html");
  EXPECT_EQ(history(), (QStringList{"index.html", "playing.html"}));
  back();  // leads to the page before the one that failed
  EXPECT_EQ(history(), QStringList{"index.html"});
  EXPECT_FALSE(showsError(help));
}

TEST_F(HelpScreenTest, ClickingALinkInThePageFollowsIt) {
  QTextBrowser* browser = help.browser();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
  const QTextDocument* document = browser->document();
  std::optional<int> position;
  // Finds the first text fragment that links to "levels.html", stopping the outer loop as soon as
  // a position is set.
  for (QTextBlock block = document->begin(); block.isValid() && !position; block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().anchorHref() == "levels.html") {
        // One character into the fragment, so the cursor sits inside the link text rather than on
        // its boundary with the text before it.
        position = it.fragment().position() + 1;
        break;
      }
  ASSERT_TRUE(position);
  QTextCursor cursor(browser->document());
  cursor.setPosition(*position);
  // The centre of that cursor, nudged 2 px right, lands on a glyph of the link; the click goes to
  // the viewport, where the browser takes its mouse input.
  const QPoint at = browser->cursorRect(cursor).center() + QPoint(2, 0);
  QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(history(), (QStringList{"index.html", "levels.html"}));
}

// A page picture for the turn: green with a red block at its left edge.
QPixmap pagePicture(QSize size) {
  // The red strip covers x 0 to 39 at full height, so a mirrored frame would show red on the right
  // instead.
  QPixmap page(size);
  page.fill(Qt::green);
  QPainter(&page).fillRect(0, 0, 40, size.height(), Qt::red);
  return page;
}

QImage flipFrame(double t, const QPixmap& page) {
  // Each frame is drawn over black into an ARGB32 image the size of the page, with an empty pixmap
  // as the page below.
  QImage image(page.size(), QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  const QPixmap below;
  paintHelpFlip({painter, QRect(QPoint(0, 0), page.size()), below, page, t, true});
  return image;
}

TEST(HelpFlip, BlankPageTurnsAwayThenTheHelpPageTurnsIn) {
  const QPixmap page = pagePicture(kPortraitSize);
  const QRgb blank = AppTheme::kPageBackground;
  const QRgb backdrop = AppTheme::kBrown;
  const QPoint centre(280, 400), leftEdge(2, 400), rightEdge(557, 400);

  const QImage closed = flipFrame(0, page);
  EXPECT_EQ(closed.pixel(leftEdge), blank);
  EXPECT_EQ(closed.pixel(centre), blank);

  // At 0.3 the turning blank page has narrowed: its middle still shows, while both edges show the
  // brown backdrop.
  const QImage firstHalf = flipFrame(0.3, page);
  EXPECT_EQ(firstHalf.pixel(centre), blank);
  EXPECT_EQ(firstHalf.pixel(leftEdge), backdrop);
  EXPECT_EQ(firstHalf.pixel(rightEdge), backdrop);

  const QImage secondHalf = flipFrame(0.7, page);
  EXPECT_EQ(secondHalf.pixel(centre), QColor(Qt::green).rgb());
  EXPECT_EQ(secondHalf.pixel(leftEdge), backdrop);
  EXPECT_EQ(secondHalf.pixel(rightEdge), backdrop);
  // Turned, not mirrored: the page's left edge is still on the left.
  int redAt = -1;
  // Scans the left half of row 400 for the first red pixel; at 0.7 the narrowed page starts inside
  // the frame, so red is found past x 2.
  for (int x = 0; x < 280 && redAt < 0; ++x)
    if (secondHalf.pixel(x, 400) == QColor(Qt::red).rgb()) redAt = x;
  EXPECT_GT(redAt, 2);

  const QImage open = flipFrame(1, page);
  // Converting to ARGB32 makes the comparison exact, since QImage equality also compares formats.
  EXPECT_EQ(open, page.toImage().convertToFormat(QImage::Format_ARGB32));
}

TEST(HelpFlip, OpeningAndClosingRunTheTurnAndEndOnTheRightPage) {
  // The animation counts on a clock of its own, which may stand a frame
  // ahead of the test's: the turn may end a frame short of its time, never
  // at once.
  constexpr qint64 kFlipFloorMs = HelpScreen::kFlipMs - 50;
  Navigator navigator;
  navigator.resize(kPortraitSize);
  auto* home = new QWidget();
  navigator.push(home);
  navigator.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));

  AppState state;
  AppRoutes routes(state, navigator);
  QElapsedTimer opening;
  opening.start();
  routes.openHelp();
  EXPECT_TRUE(navigator.isTransitionRunning());
  QTest::qWait(HelpScreen::kFlipMs / 2);
  // Halfway through, the turn must still be running, unless a slow machine has already used up the
  // whole flip time.
  EXPECT_TRUE(navigator.isTransitionRunning() || opening.elapsed() >= HelpScreen::kFlipMs);
  ASSERT_EVENTUALLY(!navigator.isTransitionRunning(), 5000);
  // Measured from before openHelp, so the time the turn takes to draw itself is included.
  EXPECT_GE(opening.elapsed(), kFlipFloorMs) << "the turn ended before its time";
  auto* help = qobject_cast<HelpScreen*>(navigator.currentPage());
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->history(), QStringList{"index.html"});
  EXPECT_TRUE(help->isVisible());

  QElapsedTimer closing;
  closing.start();
  // The close button runs the same turn backwards and must end back on the home page with one page
  // left.
  QTest::mouseClick(help->findChild<QToolButton*>("helpClose"), Qt::LeftButton);
  EXPECT_TRUE(navigator.isTransitionRunning());
  ASSERT_EVENTUALLY(!navigator.isTransitionRunning(), 5000);
  EXPECT_GE(closing.elapsed(), kFlipFloorMs) << "the turn ended before its time";
  EXPECT_EQ(navigator.currentPage(), home);
  EXPECT_EQ(navigator.depth(), 1);
}

TEST(HelpScreenPictures, PagesAndTheTurnAtBothSizes) {
  for (const auto& [size, name] : {std::pair{kPortraitSize, "portrait"}, std::pair{kLandscapeSize, "landscape"}}) {
    HelpScreen help;
    help.resize(size);
    help.followLink("playing.html");
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    const QPixmap picture = help.grab();
    // The app bar is brown, the page below it the page colour.
    EXPECT_EQ(picture.toImage().pixel(size.width() / 2, 2), AppTheme::kBrown);
    EXPECT_EQ(picture.toImage().pixel(4, size.height() - 3), AppTheme::kPageBackground);
    saveScreenPng(picture.toImage(), QString("help_%1").arg(name));
    // Also keeps one frame of the turn drawn over the real page picture, at 0.72, past the point
    // where the help page turns in.
    saveScreenPng(flipFrame(0.72, picture), QString("help_flip_%1").arg(name));
  }
}

}  // namespace
