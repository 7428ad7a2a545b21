/*
 * Holds two constant tables, one with the texts the user sees for the commands and one with their
 * keyboard shortcuts, and answers lookups in them. The command id joins the two: commandInfo() and
 * acceleratorsFor() start from an id, while commandByMenuText() goes the other way and finds a row
 * from a typed menu text. That reverse lookup reduces the typed and the stored text to the same
 * plain form before comparing them. The lookups are linear scans over constant data, so nothing
 * has to be set up first and calls share no changing state.
 */
#include "gui/services/command_table.h"

#include <array>
#include <cstdlib>

namespace tamix {

namespace {

using C = CommandId;

// The keys written after a tab are text only: acceleratorsFor() reads its keys from kAccelerators,
// so a shortcut is changed in both tables. Two texts may read alike, as the two Close items and
// the four Recent File items do, but such rows cannot be reached through commandByMenuText(). Ids
// must stay unique, because commandInfo() stops at the first match.
constexpr CommandInfo kCommands[] = {
    // File
    {C::FileNew, "&New\tCtrl+N", "Create a new document", "New"},
    {C::FileOpen, "&Open...\tCtrl+O", "Open an existing table file", "Open"},
    {C::FileClose, "&Close", "Close all windows of the active table", ""},
    {C::FileSave, "&Save\tCtrl+S", "Save the data of the active window as a table file", ""},
    {C::FileSaveAs, "Save &As...", "Save the data of the active window as a table file under a new name", "Save As"},
    {C::FilePrintSetup, "P&rint Setup...", "Change the printer and the printing options", ""},
    {C::FilePrint, "&Print...\tCtrl+P", "Print the active window", "Print"},
    {C::FilePrintPreview, "Print Pre&view", "Show the active window as it will be printed", ""},
    {C::FileMru1, "Recent File", "Open this table file", ""},
    {C::FileMru2, "Recent File", "Open this table file", ""},
    {C::FileMru3, "Recent File", "Open this table file", ""},
    {C::FileMru4, "Recent File", "Open this table file", ""},
    {C::AppExit, "E&xit", "Quit the program", ""},
    // Edit
    {C::EditUndo, "&Undo\tCtrl+Z", "Undo the last action", ""},
    {C::EditCut, "Cu&t\tCtrl+X", "Cut the selection and put it on the clipboard", "Cut"},
    {C::EditCopy, "&Copy\tCtrl+C", "Copy the picture of the active window to the clipboard", "Copy"},
    {C::EditPaste, "&Paste\tCtrl+V", "Insert the contents of the clipboard", "Paste"},
    // Options
    {C::RowAnalysis, "&Row Analysis", "Analyse the rows of the table as the objects", ""},
    {C::ColumnAnalysis, "&Column Analysis", "Analyse the columns of the table as the objects", ""},
    {C::Logaritmisize, "&Logaritmisize...", "Take the base-10 logarithm of every value plus a constant", ""},
    {C::PowerTransformation, "&Power Transformation...", "Raise every value to a power", ""},
    {C::PresenceAbsence, "&Presence/Absence", "Replace every value that is not 0 by 1", ""},
    {C::CenterRows, "Center Rows", "Subtract the mean of each row from its values", ""},
    {C::CenterColumns, "Center Columns", "Subtract the mean of each column from its values", ""},
    {C::NormalizeRows, "Normalize Rows", "Divide each row by its length", ""},
    {C::NormalizeColumns, "Normalize Columns", "Divide each column by its length", ""},
    {C::StandardizeRows, "Standardize Rows", "Centre each row and divide it by its standard deviation", ""},
    {C::StandardizeColumns, "Standardize Columns", "Centre each column and divide it by its standard deviation", ""},
    {C::DataSeparator, "Data Separator...", "Set the character that separates the fields of a table file", ""},
    {C::PageSettings, "&Page Settings...", "Set the position and size of the printed drawing", ""},
    {C::ClassicLayout, "Cl&assic Layout",
     "Draw every window in the classic layout, where labels and numbers may overlap", ""},
    {C::ShowDescriptors, "Show &Descriptors", "Draw each descriptor in the scatter windows as an arrow to its loadings",
     ""},
    {C::Font, "Font...", "Choose the font of the labels", ""},
    // Resemblance
    {C::Sneath, "&Sneath", "Presence/absence coefficient of Sneath", ""},
    {C::Rogers, "&Rogers", "Presence/absence coefficient of Rogers", ""},
    {C::Pirktl, "&Pirktl", "Presence/absence coefficient of Pirktl", ""},
    {C::Jaccard, "&Jaccard", "Presence/absence coefficient of Jaccard", ""},
    {C::Sokal, "So&kal", "Presence/absence coefficient of Sokal", ""},
    {C::Soerensen, "S&oerensen", "Presence/absence coefficient of Soerensen", ""},
    {C::Euclidic, "&Euclidic", "Euclidean distance", ""},
    {C::SquaredEuclidic, "S&quared Euclidic", "Squared Euclidean distance", ""},
    {C::Covariance, "&Covariance", "Covariance", ""},
    {C::Correlation, "Corre&lation", "Correlation coefficient", ""},
    {C::Chord, "Chor&d", "Chord distance", ""},
    {C::Crossproduct, "Crossprod&uct", "Cross product", ""},
    {C::PercentageSimilarity, "Percentage S&imilarity", "Percentage similarity", ""},
    // Graph
    {C::SingleLinkage, "&Single Linkage", "Cluster the objects by single linkage", ""},
    {C::CompleteLinkage, "&Complete Linkage", "Cluster the objects by complete linkage", ""},
    {C::AverageLinkage, "&Average Linkage", "Cluster the objects by average linkage", ""},
    {C::WeightedAverage, "&Weighted Average", "Cluster the objects by weighted average linkage", ""},
    {C::Centroid, "&Centroid", "Cluster the objects by the centroid strategy", ""},
    {C::Median, "&Median", "Cluster the objects by the median strategy", ""},
    {C::Ward, "&Ward", "Cluster the objects by Ward's strategy", ""},
    {C::FlexibleStrategy, "&Flexible Strategy...", "Cluster the objects by the flexible strategy", ""},
    {C::PrincipalComponents, "&Principal Components", "Ordinate the objects by principal components", ""},
    {C::TableGraphic, "&Table-Graphic", "Show the data of the active window as a table graphic", ""},
    // Facts
    {C::FrequencyReport, "&Frequency...", "Write the share of non-zero descriptors of each object to a file", ""},
    {C::ResemblanceReport, "R&esemblance...", "Write the resemblance matrix of the objects to a file", ""},
    {C::ResultReport, "&Result...", "Write the result of the analysis to a file", ""},
    {C::GroupsReport, "&Groups...", "Write the group of every object at the cut line to a file", ""},
    {C::GroupProfiles, "Group &Profiles...",
     "Write the mean and deviation of every descriptor in every group at the cut line to a file", ""},
    {C::CutLevels, "Cut &Levels...",
     "Write for every number of groups the cut height, group sizes and between-groups share to a file", ""},
    {C::Silhouettes, "S&ilhouettes...",
     "Write how well every object at the cut line sits in its group, its silhouette width, to a file", ""},
    {C::CompareStrategies, "Compare &Strategies...",
     "Write the cophenetic correlation, inversions and ties of every clustering strategy to a file", ""},
    {C::Axes, "&Axes...", "Write the eigenvalues, shares and loadings of the principal axes to a file", ""},
    // Edit: the cluster window's cut
    {C::CutAtGroups, "Cut at &Groups...", "Set the cut line where the dendrogram falls into a number of groups", ""},
    {C::CutAtHeight, "Cut at &Height...", "Set the cut line at a height", ""},
    // Edit: every window's search by label
    {C::FindObject, "&Find Object...\tCtrl+F", "Mark the objects whose label starts with a text", ""},
    {C::FindAgain, "Find &Again\tF3", "Go to the next object the latest find marked", ""},
    // View
    {C::ViewToolbar, "&Toolbar", "Show or hide the toolbar", ""},
    {C::ViewStatusBar, "&Status Bar", "Show or hide the status bar", ""},
    {C::FitToWindow, "&Fit to Window",
     "Draw the whole table or tree of the active window in it, as on a page of its size", ""},
    // Window
    {C::WindowNew, "&New Window", "Open another table window on the active table", ""},
    {C::WindowCascade, "&Cascade", "Arrange the windows so that they overlap", ""},
    {C::WindowTileHorz, "&Tile", "Arrange the windows side by side", ""},
    {C::WindowArrange, "&Arrange Icons", "Arrange the minimised windows at the bottom", ""},
    {C::NextPane, "Next Window", "Activate the next window", ""},
    {C::PrevPane, "Previous Window", "Activate the previous window", ""},
    {C::CloseChildWindow, "&Close\tCtrl+F4", "Close the active window", ""},
    {C::ChildSystemMenu, "System Menu\tAlt+-", "Open the system menu of the active window", ""},
    // Help
    {C::HelpIndex, "&Index", "Show the user guide", ""},
    {C::HelpUsing, "&Using Help", "Show how to use the user guide", ""},
    {C::AppAbout, "&About TAMIX...", "Show the program's version", "About"},
    {C::ContextHelp, "Help on an Item\tShift+F1", "Click on a button or window to see what it does", "Help"},
    {C::Help, "Help\tF1", "Show the user guide", ""},
};

// One row stands for one key sequence, not for one command: a command with several shortcuts
// repeats its id, as NextPane does for F6 and Ctrl+F6.
struct Accelerator {
    CommandId id;
    // Parsed as portable key text when acceleratorsFor() is called, so the key names are the
    // English ones whatever language the user's system has.
    const char* keys;
};

// The accelerator table of the main window.
constexpr Accelerator kAccelerators[] = {
    {C::FileNew, "Ctrl+N"},
    {C::FileOpen, "Ctrl+O"},
    {C::FileSave, "Ctrl+S"},
    {C::FilePrint, "Ctrl+P"},
    {C::EditUndo, "Ctrl+Z"},
    {C::EditCut, "Ctrl+X"},
    {C::EditCopy, "Ctrl+C"},
    {C::EditPaste, "Ctrl+V"},
    {C::EditUndo, "Alt+Backspace"},
    {C::EditCut, "Shift+Del"},
    {C::EditCopy, "Ctrl+Ins"},
    {C::EditPaste, "Shift+Ins"},
    {C::NextPane, "F6"},
    {C::PrevPane, "Shift+F6"},
    {C::ContextHelp, "Shift+F1"},
    {C::FindObject, "Ctrl+F"},
    {C::FindAgain, "F3"},
    {C::Help, "F1"},
    // The keys of a multiple-document program's child windows.
    {C::CloseChildWindow, "Ctrl+F4"},
    {C::NextPane, "Ctrl+F6"},
    {C::PrevPane, "Ctrl+Shift+F6"},
    {C::ChildSystemMenu, "Alt+-"},
};

}  // namespace

// The span refers to the constant table itself, not to a copy, so the span and the addresses of
// its rows stay valid for the whole run and no caller owns them.
std::span<const CommandInfo> allCommands() { return kCommands; }

namespace {

// A menu text as the command line may write it: no "&", no shortcut, no menu path, no "...",
// in lower case.
QString plainMenuText(QString text) {
    // The shortcut has to go first, because the dots are looked for at the end of the text: in the
    // FindObject row they stand there only once the tab and Ctrl+F are cut off.
    text = text.section(QLatin1Char('\t'), 0, 0);
    // Section -1 is what follows the last ">", so a menu path of any depth is dropped. Text
    // without a ">" comes through whole, and "Graph >" leaves an empty string.
    text = text.section(QLatin1Char('>'), -1);
    // Every "&" is removed wherever it stands, so "Cl&assic Layout" and "Classic Layout" end up
    // the same.
    text.remove(QLatin1Char('&'));
    // Blanks after the dots would hide them from the loop below, which looks at the last character
    // alone.
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.'))) text.chop(1);
    // Trimmed a second time because a blank may have stood before the dots: "Open ..." leaves the
    // loop as "Open " and becomes "open" here.
    return text.trimmed().toLower();
}

}  // namespace

// Both sides pass through plainMenuText(), so "Graph > Ward", "&Ward" and "WARD" all become "ward"
// and match the same row. The path is dropped without being compared, so it cannot be used to
// choose between two items that read alike.
const CommandInfo* commandByMenuText(const QString& text) {
    const QString wanted = plainMenuText(text);
    // Blank input, dots alone or a path that ends in ">" reduce to nothing and name no command.
    if (wanted.isEmpty()) return nullptr;
    const CommandInfo* found = nullptr;
    for (const CommandInfo& c : allCommands()) {
        if (plainMenuText(QString::fromLatin1(c.text)) != wanted) continue;
        // The scan goes on after the first match just to notice a second one. For "close" it meets
        // FileClose and then CloseChildWindow, and gives nullptr rather than picking one of two
        // different actions.
        if (found) return nullptr;
        found = &c;
    }
    return found;
}

// Meant for ids known to be in the table: the result is a reference, so a miss cannot be reported
// to the caller and ends the program instead. A new CommandId therefore needs its row in kCommands
// before it is passed here.
const CommandInfo& commandInfo(CommandId id) {
    for (const CommandInfo& c : kCommands)
        if (c.id == id) return c;
    std::abort();  // every command the program makes is in the table
}

// The keys come in table order, so EditUndo gives Ctrl+Z and then Alt+Backspace. An id without a
// row gives an empty list, which is an ordinary result here, unlike a miss in commandInfo().
QList<QKeySequence> acceleratorsFor(CommandId id) {
    QList<QKeySequence> keys;
    for (const Accelerator& a : kAccelerators)
        if (a.id == id) keys << QKeySequence(QString::fromLatin1(a.keys), QKeySequence::PortableText);
    return keys;
}

}  // namespace tamix
