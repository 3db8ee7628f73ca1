// The help viewer: the application's own HTML pages under ":/assets/help/",
// starting with "index.html". Links between the pages are followed inside
// the viewer, which keeps a history for its back button; the viewer opens
// and closes with a page turn about the vertical axis.
//
// A link is followed only when its target is a bare page name
// ("[A-Za-z0-9_-]+.html"); anything else (other folders, schemes, anchors,
// queries) is refused, so a link can never name a file or a text outside the
// help pages.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/widgets/navigator.h"

class QLabel;
class QTextBrowser;
class QToolButton;

class HelpScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kFirstPage = "index.html";
  static constexpr int kFlipMs = 600;

  explicit HelpScreen(QWidget* parent = nullptr);

  // The pages read so far, the one shown last; starts as "index.html".
  const QStringList& history() const { return history_; }
  // The HTML shown: the page, or the error page when it could not be read.
  const QString& currentText() const { return currentText_; }
  bool isLoading() const { return loading_; }

  // The link handler: loads the page a help link names; any other target is
  // ignored. True when the target was taken as a page name.
  bool followLink(const QString& target);

  // Whether `target` is a bare page name a link may lead to.
  static bool isPageName(const QString& target);

  QTextBrowser* browser() const { return browser_; }

 Q_SIGNALS:
  void changed();

 private:
  void _loadPage(const QString& page);
  void _goBack();
  void rebuild();

  QStringList history_;
  QString currentText_;
  bool loading_ = true;
  QToolButton* back_;
  QTextBrowser* browser_;
};

// One frame of the help page's turn: a blank page turning away to edge-on in
// the first half, the help page turning in from edge-on in the second, in
// perspective, over the brown backdrop.
void paintHelpFlip(const TransitionFrame& frame);

// The help viewer's page change (600 ms each way).
PageTransition helpFlipTransition();
