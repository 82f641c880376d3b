/*
 * Builds a non-native Qt open or save dialog, appends a panel of label and value rows, pop-ups and
 * push buttons below the standard controls, and routes the dialog's signals to virtual hooks.
 * Panel widgets live in mItems, keyed by the caller's item numbers, and every accessor finds them
 * there. Ask records the running dialog in a file-level pointer and calls OnStart,
 * OnLocationChanged and OnSelectionChanged with the starting state. It then runs exec, stores the
 * chosen paths, calls OnTerminate and restores the outer dialog. A session-wide last-chosen folder
 * supplies the starting directory, and a helper object refits the listing's columns, side panel
 * and height whenever rows arrive.
 */
#include "UL/Linux/FilePanelDialog.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "UL/Com/Exception.h"
#include "UL/Linux/Barrier.h"
#include "UL/Linux/Window.h"

namespace UL {

namespace {

// Innermost dialog whose Ask is running. Ask saves the previous value in mOuter and puts it back
// afterwards, so nested Asks unwind in order.
CFilePanelDialog*& CurrentDialog()
{
    static CFilePanelDialog* sCurrent = nullptr;
    return sCurrent;
}

// Folder of the last path accepted in any dialog this session; it stays empty until NoteChosenPath
// first stores one.
std::string& LastChosenFolder()
{
    static std::string sFolder;
    return sFolder;
}

// Rows the listing shows at least.
int const kListedRows = 15;

// Fits a file dialog's listing, as the dialog is shown and again once a
// folder's rows have arrived: its height, its columns and the side panel.
class CListingFitter : public QObject {
public:
    // The fitter is parented to the dialog, so it is deleted with the dialog. Model signals only
    // restart a 50 ms single-shot timer, so a burst of rowsInserted and dataChanged during a
    // folder load collapses into one Fit after the last signal.
    CListingFitter(QFileDialog* dialog, QTreeView* view) : QObject(dialog), mDialog(dialog), mView(view)
    {
        mFitTimer.setSingleShot(true);
        mFitTimer.setInterval(50);
        QObject::connect(&mFitTimer, &QTimer::timeout, this, [this] { Guarded([this] { Fit(); }); });
        QAbstractItemModel* const model = view->model();
        auto const later = [this] { mFitTimer.start(); };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, this, later);
        QObject::connect(model, &QAbstractItemModel::dataChanged, this, later);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, this, later);
        // directoryLoaded exists only on QFileSystemModel, which loads folders asynchronously;
        // other models are followed through the generic signals alone.
        if (QFileSystemModel* const files = qobject_cast<QFileSystemModel*>(model))
            QObject::connect(files, &QFileSystemModel::directoryLoaded, this, later);
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The dialog is laid out and placed, but not yet on the screen.
        if (watched == mDialog && event->type() == QEvent::Show)
            Guarded([this] { Fit(); });
        // Answering false lets the Show event reach the dialog as usual; the fitter only watches.
        return false;
    }

private:
    QRect Area() const
    {
        QScreen const* const screen = mDialog->screen();
        // Answers an empty rect when the dialog has no screen, and Grow then skips the bound.
        return screen != nullptr ? screen->availableGeometry() : QRect();
    }

    QSize Frame() const
    {
        // Size the window manager's decorations add; it is zero until the dialog has been framed.
        return mDialog->frameGeometry().size() - mDialog->size();
    }

    // Only grows, because negative requests are clamped to zero. Example: a 600x400 dialog asked
    // for (-20, 90) becomes 600x490, then is bounded so that its size plus the frame fits the
    // screen's available area.
    void Grow(int width, int height)
    {
        QRect const area = Area();
        QSize const frame = Frame();
        QSize size = mDialog->size() + QSize(std::max(0, width), std::max(0, height));
        if (area.isValid())
            size = size.boundedTo(area.size() - frame);
        // Stopping when nothing changed ends the cycle of Grow restarting the timer that calls Fit
        // again.
        if (size == mDialog->size())
            return;
        mDialog->resize(size);
        QWidget* const parent = mDialog->parentWidget();
        // Recentres after the resize so the grown dialog stays over its owner and on the screen;
        // without a parent it uses the owner that DialogOwner picks.
        CenterOnOwner(mDialog, parent != nullptr ? parent->window() : DialogOwner(mDialog));
        // The listing is laid out anew only once the resize is handled, and a
        // scroll bar may come or go with it: measure again then.
        mFitTimer.start();
    }

    // How much taller the listing must be to show its rows.
    int MissingHeight() const
    {
        // Row height comes from the first row, else from the folder index or the first model
        // index, else from the font height plus 4 pixels, so an empty folder still gives a
        // positive height.
        int row = mView->sizeHintForRow(0);
        if (row <= 0) {
            QModelIndex const folder = mView->rootIndex();
            row = mView->sizeHintForIndex(folder.isValid() ? folder : mView->model()->index(0, 0)).height();
        }
        if (row <= 0)
            row = mView->fontMetrics().height() + 4;
        // Example: 20-pixel rows and a 250-pixel viewport give 15*20-250 = 50 pixels missing; a
        // negative result is clamped to zero by Grow.
        return kListedRows * row - mView->viewport()->height();
    }

    void Fit()
    {
        // Every column shows its texts whole, and the side panel its places.
        QHeaderView* const header = mView->header();
        int wanted = 0;
        for (int column = 0; column < header->count(); ++column) {
            // The cast makes the call through the base class, where it is public; the virtual call
            // still reaches the tree view's own measurement. Sections are only widened, never
            // narrowed.
            int const hint = static_cast<QAbstractItemView const*>(mView)->sizeHintForColumn(column);
            if (hint > header->sectionSize(column))
                header->resizeSection(column, hint);
            wanted += header->sectionSize(column);
        }
        if (mView->verticalScrollBar()->isVisible())
            wanted += mView->verticalScrollBar()->width();
        // Horizontal shortfall: the summed section widths plus any visible vertical scroll bar,
        // less the viewport width. It is negative when there is room to spare.
        int grow = wanted - mView->viewport()->width();
        // Found by object name; when there is no such child or it is hidden, only the listing is
        // fitted.
        QListView* const sidebar = mDialog->findChild<QListView*>("sidebar");
        if (sidebar != nullptr && sidebar->isVisible()) {
            int const places = static_cast<QAbstractItemView const*>(sidebar)->sizeHintForColumn(0) +
                2 * sidebar->frameWidth() + (sidebar->verticalScrollBar()->isVisible() ? sidebar->verticalScrollBar()->width() : 0);
            // Raising the minimum only when the needed width exceeds it means later Fits add
            // nothing for an unchanged side panel; the dialog grows just by the part the current
            // width lacks.
            if (places > sidebar->minimumWidth()) {
                grow += std::max(0, places - sidebar->width());
                sidebar->setMinimumWidth(places);
            }
        }
        Grow(grow, MissingHeight());
    }

    QFileDialog* mDialog;
    QTreeView* mView;
    // Single-shot at 50 ms; each trigger restarts it, so Fit runs once things settle.
    QTimer mFitTimer;
};

} // namespace

// Falls back to the home folder when nothing has been chosen yet or the remembered path is no
// longer a directory.
std::string DefaultDialogFolder()
{
    std::string const& folder = LastChosenFolder();
    if (!folder.empty() && QFileInfo(QString::fromStdString(folder)).isDir())
        return folder;
    return QDir::homePath().toStdString();
}

void NoteChosenPath(std::string const& path)
{
    // Stores the folder that contains the path: /a/b/file.txt records /a/b, while a chosen folder
    // /a/b records its parent /a. An empty path leaves the memory as it was.
    if (!path.empty())
        LastChosenFolder() = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
}

void FitFileDialogListing(QFileDialog* dialog)
{
    // Looked up by object name; with a null dialog or no such child, nothing is fitted.
    QTreeView* const view = dialog != nullptr ? dialog->findChild<QTreeView*>("treeView") : nullptr;
    // Heap-allocated, but owned by the dialog through its QObject parent.
    if (view != nullptr && view->model() != nullptr && view->header() != nullptr)
        new CListingFitter(dialog, view);
}

CFilePanelDialog::CFilePanelDialog(EMode mode)
    : mMode(mode), mDialog(new QFileDialog), mPanel(new QWidget), mRows(nullptr), mButtons(nullptr), mAsked(false),
      mOuter(nullptr)
{
    // Non-native is required, because the panel goes into the dialog's own layout and the fitter
    // and the file name accessors find child widgets by name.
    mDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    mDialog->setWindowModality(Qt::ApplicationModal);
    mDialog->setAcceptMode(mode == ModeSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    mDialog->setFileMode(mode == ModeSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    mDialog->setDirectory(QString::fromStdString(DefaultDialogFolder()));
    FitFileDialogListing(mDialog.data());

    QVBoxLayout* const panelLayout = new QVBoxLayout(mPanel);
    panelLayout->setContentsMargins(0, 6, 0, 0);
    mRows = new QGridLayout;
    // Column 1 (the value fields) takes all spare width. In the button grid column 0 stretches,
    // which pushes the buttons to the right.
    mRows->setColumnStretch(1, 1);
    mButtons = new QGridLayout;
    mButtons->setColumnStretch(0, 1);
    panelLayout->addLayout(mRows);
    panelLayout->addLayout(mButtons);
    // Spans a new row across every column of the dialog's grid, so the panel sits below the
    // standard controls.
    if (QGridLayout* const grid = qobject_cast<QGridLayout*>(mDialog->layout()))
        grid->addWidget(mPanel, grid->rowCount(), 0, 1, grid->columnCount());
    else
        mDialog->layout()->addWidget(mPanel);

    // The connection context is the dialog, so these lambdas are dropped when the destructor
    // deletes it.
    QObject::connect(mDialog.data(), &QFileDialog::currentChanged, mDialog.data(),
        [this](QString const&) { ReportSelection(); });
    // The folder is converted before Guarded, so the reference-capturing lambda uses a local that
    // outlives the call.
    QObject::connect(mDialog.data(), &QFileDialog::directoryEntered, mDialog.data(), [this](QString const& folder) {
        std::string const path = folder.toStdString();
        Guarded([&] { OnLocationChanged(path); });
    });
    // Hooks the selection model of every view, not just currentChanged, so each selection change
    // is heard; ReportSelection drops the repeats this causes.
    for (QAbstractItemView* const view : mDialog->findChildren<QAbstractItemView*>()) {
        if (view->selectionModel() == nullptr)
            continue;
        QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, mDialog.data(),
            [this] { ReportSelection(); });
    }
}

CFilePanelDialog::~CFilePanelDialog()
{
    // Deleting the dialog also deletes its children: the panel, which the layout reparented into
    // it, and the fitter. If the QPointer has already gone null, the delete does nothing.
    delete mDialog.data();
}

void CFilePanelDialog::AddRow(std::int16_t labelItem, std::string const& label, std::int16_t fieldItem, bool popup,
    std::vector<std::string> const& entries)
{
    // Each call appends one grid row, with the label in column 0 and the field in column 1.
    int const row = mRows->rowCount();
    QLabel* const labelWidget = new QLabel(QString::fromStdString(label));
    labelWidget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mRows->addWidget(labelWidget, row, 0);
    // Reusing an item number overwrites its entry; the earlier widget stays in the panel but can
    // no longer be addressed.
    mItems[labelItem] = std::make_pair(ItemLabel, static_cast<QWidget*>(labelWidget));
    if (popup) {
        QComboBox* const box = new QComboBox;
        for (std::string const& entry : entries)
            box->addItem(QString::fromStdString(entry));
        // activated fires only on the user's choice, not on setCurrentIndex, so SetItemValue never
        // reaches OnItemHit this way.
        QObject::connect(box, &QComboBox::activated, mDialog.data(),
            [this, fieldItem](int) { Guarded([&] { OnItemHit(fieldItem); }); });
        mRows->addWidget(box, row, 1, Qt::AlignLeft);
        mItems[fieldItem] = std::make_pair(ItemPopup, static_cast<QWidget*>(box));
    } else {
        QLabel* const value = new QLabel;
        value->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextFormat(Qt::PlainText);
        // An ignored horizontal policy keeps long text from widening the dialog; the text is
        // clipped to the column instead.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setMargin(2);
        mRows->addWidget(value, row, 1);
        mItems[fieldItem] = std::make_pair(ItemValue, static_cast<QWidget*>(value));
    }
}

void CFilePanelDialog::AddPushButton(std::int16_t item, std::string const& title)
{
    QPushButton* const button = new QPushButton(QString::fromStdString(title));
    // Not auto-default, so Enter in the dialog is not taken by a panel button.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, mDialog.data(),
        [this, item] { Guarded([&] { OnItemHit(item); }); });
    // Each button takes the next free column of row 0.
    mButtons->addWidget(button, 0, mButtons->columnCount(), Qt::AlignRight);
    mItems[item] = std::make_pair(ItemPushButton, static_cast<QWidget*>(button));
}

void CFilePanelDialog::SetPanelMinimumSize(std::int32_t width, std::int32_t height)
{
    mPanel->setMinimumSize(width, height);
}

QWidget* CFilePanelDialog::Item(std::int16_t item) const
{
    auto const found = mItems.find(item);
    // An unknown item number reaches ThrowIfNil as null.
    return ThrowIfNil(found == mItems.end() ? nullptr : found->second.second);
}

CFilePanelDialog::EItemKind CFilePanelDialog::GetItemKind(std::int16_t item) const
{
    auto const found = mItems.find(item);
    // Unknown items answer ItemNone instead of going through ThrowIfNil, so callers can probe.
    return found == mItems.end() ? ItemNone : found->second.first;
}

void CFilePanelDialog::SetItemText(std::int16_t item, std::string const& text)
{
    QWidget* const widget = Item(item);
    QString const qtext = QString::fromStdString(text);
    // Dispatches on the actual widget type. For a pop-up it renames the current entry rather than
    // choosing another one.
    if (QLabel* const label = qobject_cast<QLabel*>(widget))
        label->setText(qtext);
    else if (QPushButton* const button = qobject_cast<QPushButton*>(widget))
        button->setText(qtext);
    else if (QComboBox* const box = qobject_cast<QComboBox*>(widget))
        box->setItemText(box->currentIndex(), qtext);
}

std::string CFilePanelDialog::GetItemText(std::int16_t item) const
{
    QWidget* const widget = Item(item);
    if (QLabel* const label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    if (QPushButton* const button = qobject_cast<QPushButton*>(widget))
        return button->text().toStdString();
    if (QComboBox* const box = qobject_cast<QComboBox*>(widget))
        return box->currentText().toStdString();
    return std::string();
}

void CFilePanelDialog::SetItemEnabled(std::int16_t item, bool enabled)
{
    Item(item)->setEnabled(enabled);
}

bool CFilePanelDialog::IsItemEnabled(std::int16_t item) const
{
    return Item(item)->isEnabled();
}

std::int32_t CFilePanelDialog::GetItemValue(std::int16_t item) const
{
    QComboBox* const box = ThrowIfNil(qobject_cast<QComboBox*>(Item(item)));
    // Qt's 0-based index becomes 1-based, so no selection (index -1) answers 0.
    return box->currentIndex() + 1;
}

void CFilePanelDialog::SetItemValue(std::int16_t item, std::int32_t value)
{
    QComboBox* const box = ThrowIfNil(qobject_cast<QComboBox*>(Item(item)));
    // Signals are blocked so the change reaches no hook, and the earlier blocking state is
    // restored rather than forced off. Out-of-range values such as 0 or count+1 clear the
    // selection.
    bool const blocked = box->blockSignals(true);
    box->setCurrentIndex(value >= 1 && value <= box->count() ? value - 1 : -1);
    box->blockSignals(blocked);
}

void CFilePanelDialog::SimulateItemHit(std::int16_t item)
{
    // The lookup only validates the item number before the hook runs.
    Item(item);
    Guarded([&] { OnItemHit(item); });
}

void CFilePanelDialog::SetTitle(std::string const& title)
{
    mDialog->setWindowTitle(QString::fromStdString(title));
}

void CFilePanelDialog::SetAllowMultiple(bool allow)
{
    // Only an open dialog switches between one file and many; a save dialog keeps AnyFile.
    if (mMode == ModeOpen)
        mDialog->setFileMode(allow ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
}

void CFilePanelDialog::SetDirectory(std::string const& folder)
{
    mDialog->setDirectory(QString::fromStdString(folder));
}

void CFilePanelDialog::SetDefaultFileName(std::string const& name)
{
    mDialog->selectFile(QString::fromStdString(name));
}

std::string CFilePanelDialog::GetEditFileName() const
{
    // Found by object name; without it the getter answers empty, while the setter goes through
    // ThrowIfNil.
    if (QLineEdit* const edit = mDialog->findChild<QLineEdit*>("fileNameEdit"))
        return edit->text().toStdString();
    return std::string();
}

void CFilePanelDialog::SetEditFileName(std::string const& name)
{
    QLineEdit* const edit = ThrowIfNil(mDialog->findChild<QLineEdit*>("fileNameEdit"));
    edit->setText(QString::fromStdString(name));
}

std::string CFilePanelDialog::GetDirectory() const
{
    return mDialog->directory().absolutePath().toStdString();
}

void CFilePanelDialog::ReportSelection()
{
    std::vector<std::string> paths;
    for (QString const& file : mDialog->selectedFiles())
        paths.push_back(file.toStdString());
    // Several views can report the same selection, so comparing with the last reported list keeps
    // OnSelectionChanged to one call per real change.
    if (paths == mLastSelection)
        return;
    mLastSelection = paths;
    Guarded([&] { OnSelectionChanged(paths); });
}

bool CFilePanelDialog::Ask()
{
    // Saved and restored around exec, so Current names the innermost running dialog.
    mOuter = CurrentDialog();
    CurrentDialog() = this;
    mChosen.clear();
    mLastSelection.clear();
    // While false, GetSelectedPaths reads the live selection; after exec it is set so that
    // OnTerminate and later callers see the stored result.
    mAsked = false;
    Guarded([this] { OnStart(); });
    Guarded([this] { OnLocationChanged(GetDirectory()); });
    {
        // The starting selection is reported unconditionally and recorded, so an identical first
        // signal from a view is not reported again.
        std::vector<std::string> paths;
        for (QString const& file : mDialog->selectedFiles())
            paths.push_back(file.toStdString());
        mLastSelection = paths;
        Guarded([&] { OnSelectionChanged(paths); });
    }
    bool const accepted = mDialog->exec() == QDialog::Accepted;
    if (accepted) {
        for (QString const& file : mDialog->selectedFiles())
            mChosen.push_back(file.toStdString());
        // Only the first chosen path updates the remembered folder.
        if (!mChosen.empty())
            NoteChosenPath(mChosen.front());
    }
    mAsked = true;
    Guarded([this] { OnTerminate(); });
    CurrentDialog() = mOuter;
    // An accepted dialog with nothing selected still answers false.
    return accepted && !mChosen.empty();
}

std::vector<std::string> CFilePanelDialog::GetSelectedPaths() const
{
    if (mAsked)
        return mChosen;
    std::vector<std::string> paths;
    for (QString const& file : mDialog->selectedFiles())
        paths.push_back(file.toStdString());
    return paths;
}

std::string CFilePanelDialog::GetSelectedPath() const
{
    std::vector<std::string> const paths = GetSelectedPaths();
    return paths.empty() ? std::string() : paths.front();
}

CFilePanelDialog* CFilePanelDialog::Current()
{
    return CurrentDialog();
}

} // namespace UL
