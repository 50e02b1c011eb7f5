// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/print_preview.h"

#include <QAction>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "base/messages.h"
#include "ui/printout.h"

// The layout window: the shown pages side by side, as large as their proportions allow.
class PreviewArea : public QWidget {
 public:
  // The page rectangle is copied once here, so the paper must have its final orientation before
  // this window is made.
  PreviewArea(vekPrintout& printout, QRectF page, QWidget* parent) : QWidget(parent), printout_(printout), page_(page) {
    setObjectName("preview");
    setMinimumSize(200, 200);
  }
  // update() only schedules the repaint; both numbers are stored first because paintEvent reads
  // them later. A second of 0 means one page.
  void Show(int first, int second) {
    first_ = first;
    second_ = second;
    update();
  }
  // A square page counts as upright.
  bool Upright() const { return page_.height() >= page_.width(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    const int n = second_ ? 2 : 1;
    constexpr double kMargin = 15;
    // n slots share the width with n + 1 margins: 445 wide with two pages gives (445 - 45) / 2 =
    // 200 per slot.
    const double slot_w = (width() - kMargin * (n + 1)) / n;
    const double slot_h = height() - 2 * kMargin;
    // A window smaller than its margins would give pages of negative size.
    if (slot_w <= 0 || slot_h <= 0) return;
    // 95 per cent of the height, or of the width where the page is the wider.
    double h = slot_h * 0.95, w = h * page_.width() / page_.height();
    // The height is tried first and the width corrects it. A 600 x 800 page in a slot 200 wide and
    // 400 high starts at 285 x 380; 285 exceeds 190, so it becomes 190 x 253.
    if (w > slot_w * 0.95) {
      w = slot_w * 0.95;
      h = w * page_.height() / page_.width();
    }
    for (int i = 0; i < n; ++i) {
      const double x = kMargin + i * (slot_w + kMargin) + (slot_w - w) / 2;
      const QRectF target(x, kMargin + (slot_h - h) / 2, w, h);
      // The shadow goes down first, since the white page painted next must cover all of it but the
      // right and bottom edges.
      p.fillRect(target.translated(3, 3), Qt::black);
      PaintPreviewPage(p, target, printout_, page_, i == 0 ? first_ : second_);
    }
  }

 private:
  vekPrintout& printout_;
  QRectF page_;
  int first_ = 1, second_ = 0;
};

TApxPreviewWin::TApxPreviewWin(QPrinter& printer, vekPrintout& printout, std::function<void()> print, QWidget* parent)
    : QDialog(parent), printer_(printer), printout_(printout), print_(std::move(print)) {
  DebugMsg("TApxPreviewWin::SetupWindow()");
  setObjectName("Print Preview");
  setWindowTitle("Print Preview");
  // Must come before the page area is made and the page count is asked: the printout may turn the
  // paper here, and it counts its pages here.
  printout_.SetPrintParams(printer_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(this);
  bar->setObjectName("toolbar");
  // The number becomes the action's object name, which is the key Action() searches by.
  auto add = [&](int id, const QString& text, QStyle::StandardPixmap icon, void (TApxPreviewWin::*slot)()) {
    QAction* a = bar->addAction(style()->standardIcon(icon), text);
    a->setObjectName(QString::number(id));
    connect(a, &QAction::triggered, this, slot);
  };
  add(24500, "Previous page", QStyle::SP_ArrowBack, &TApxPreviewWin::CmPrevious);
  add(24501, "Next page", QStyle::SP_ArrowForward, &TApxPreviewWin::CmNext);
  bar->addSeparator();
  add(24502, "One page", QStyle::SP_FileIcon, &TApxPreviewWin::CmOnePage);
  add(24503, "Two pages", QStyle::SP_FileDialogDetailedView, &TApxPreviewWin::CmTwoPages);
  bar->addSeparator();
  page_text_ = new QLabel(bar);
  page_text_->setObjectName("24504");
  // Room for four-digit page numbers keeps the buttons after the label from shifting as the text
  // changes.
  page_text_->setMinimumWidth(page_text_->fontMetrics().horizontalAdvance("Page 0000 - 0000"));
  page_text_->setAlignment(Qt::AlignCenter);
  bar->addWidget(page_text_);
  bar->addSeparator();
  QAction* print_action = bar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), "Print");
  print_action->setObjectName("24337");
  connect(print_action, &QAction::triggered, this, [this] {
    // Calling an empty std::function would throw, so a preview without a print command ignores the
    // button.
    if (print_) print_();
  });
  bar->addSeparator();
  QAction* close_action = bar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), "Close");
  close_action->setObjectName("24505");
  connect(close_action, &QAction::triggered, this, &QDialog::accept);
  layout->addWidget(bar);
  area_ = new PreviewArea(printout_, PrintPageRect(printer_), this);
  layout->addWidget(area_, 1);
  // Comes last because it uses the actions, the label and the page area made above.
  SpeedBarState();
}

// The search also covers the tool bar's children; an unknown number gives null.
QAction* TApxPreviewWin::Action(int id) const { return findChild<QAction*>(QString::number(id)); }

int TApxPreviewWin::LastPage() const {
  int min_page = 1, max_page = 1;
  printout_.GetDialogInfo(min_page, max_page);
  return max_page;
}

QString TApxPreviewWin::PageText() const {
  return second_page_ ? QString::asprintf("Page %d - %d", first_page_, second_page_)
                      : QString::asprintf("Page %d", first_page_);
}

// Both numbers move by one, not by a spread, so two shown pages stay neighbours: 3 - 4 becomes 2 -
// 3.
void TApxPreviewWin::CmPrevious() {
  if (first_page_ <= 1) return;
  --first_page_;
  if (second_page_) --second_page_;
  SpeedBarState();
}

// The last page shown decides: of 5 pages, 4 - 5 stays put, while a single page 4 moves on to 5.
void TApxPreviewWin::CmNext() {
  if ((second_page_ ? second_page_ : first_page_) >= LastPage()) return;
  ++first_page_;
  if (second_page_) ++second_page_;
  SpeedBarState();
}

void TApxPreviewWin::CmOnePage() {
  second_page_ = 0;
  SpeedBarState();
}

// On the last page there is no next one to add, so the pair steps back: page 5 of 5 becomes 4 - 5.
// A printout of one page keeps its single view.
void TApxPreviewWin::CmTwoPages() {
  if (!area_->Upright()) return;
  const int last = LastPage();
  if (first_page_ < last) {
    second_page_ = first_page_ + 1;
  } else if (last >= 2) {
    first_page_ = last - 1;
    second_page_ = last;
  }
  SpeedBarState();
}

// Each paging command ends here, so buttons, page text and painted pages follow the same two
// numbers.
void TApxPreviewWin::SpeedBarState() {
  DebugMsg("TApxPreviewWin::SpeedBarState()");
  Action(24500)->setEnabled(first_page_ != 1);
  Action(24501)->setEnabled((second_page_ ? second_page_ : first_page_) < LastPage());
  Action(24503)->setEnabled(area_->Upright());
  page_text_->setText(PageText());
  area_->Show(first_page_, second_page_);
}

void RunPrintPreview(QWidget* main_window, QPrinter& printer, vekPrintout& printout, std::function<void()> print) {
  // Without a parent the preview stays up while the main window is hidden.
  TApxPreviewWin preview(printer, printout, std::move(print));
  if (main_window) {
    preview.setWindowTitle(main_window->windowTitle());
    preview.setWindowIcon(main_window->windowIcon());
    preview.setGeometry(main_window->geometry());
  }
  preview.setModal(true);
  preview.show();
  // Read before hide(), so the window's state is taken while it is still on screen.
  const bool maximised = main_window && main_window->isMaximized();
  if (main_window) main_window->hide();
  // Blocks until the preview is closed; the print command runs inside this loop, while the main
  // window is hidden.
  preview.exec();
  if (main_window) {
    // A maximised window is not moved, as it returns by filling the screen again.
    if (!maximised) main_window->move(preview.pos());
    if (maximised)
      main_window->showMaximized();
    else
      main_window->show();
  }
}
