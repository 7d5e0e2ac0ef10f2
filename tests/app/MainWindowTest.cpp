/*
 * Qt widget tests for the main window of a database import tool, built on the MainWindowTest
 * fixture, which supplies the form, a lookup of child widgets by object name, a temporary folder
 * and a recorder of message boxes. Each test drives the window the way a user would, by clicking
 * buttons and radio buttons, typing, and choosing tables. It then checks the widgets together with
 * the state of the form's database, transaction and query objects. The recorder keeps each box's
 * kind, caption and text, and it answers questions from a scripted list. A second namespace holds
 * a layout checker, used by the test that shows the window at its smallest size.
 */
#include "AppTestSupport.h"
#include "app/DataSetTableModel.h"
#include "app/JvDBGrid.h"
#include "app/JvFilenameEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest/QTest>

#include <cstdlib>
#include <unistd.h>

namespace {

// Object names of the connection entry widgets, which are enabled together while disconnected and
// disabled together while connected; the connect, failed-attach and disconnect tests walk this
// list.
const QStringList entryNames = {"RBLocale",     "RBRemote",     "EditServeur",   "EditUser",       "EditPassword",
                                "ComboCharSet", "ComboDialect", "ComboProtocol", "JvFilenameEdit1"};

// Pins the designed captions, defaults and initial enabled states of the window before any
// connection is made.
TEST_F(MainWindowTest, ControlsAsDesigned)
{
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ferrovane"));
    EXPECT_EQ(form->minimumSize(), QSize(773, 535));
    EXPECT_EQ(control<QLabel>("LabelTitle")->text(), QStringLiteral("Mostrelle  Ferrovane - "));
    EXPECT_EQ(control<QLabel>("LabelSubTitle")->text(), QStringLiteral("Firebird / Interbase Import Utility"));
    EXPECT_EQ(control<QGroupBox>("GroupDatabase")->title(), QStringLiteral("Destination Database"));
    EXPECT_EQ(control<QGroupBox>("GroupTable")->title(), QStringLiteral("Destination Table"));
    EXPECT_EQ(control<QCheckBox>("ckbSystables")->text(), QStringLiteral("Show System Tables"));
    EXPECT_EQ(control<QPushButton>("btnQuit")->text(), QStringLiteral("&Quit"));
    EXPECT_TRUE(control<QPushButton>("btnConnect")->isDefault());
    EXPECT_EQ(control<QLineEdit>("EditPassword")->echoMode(), QLineEdit::Password);
    // These three lookups only require the widgets to exist under these names; no property of them
    // is compared.
    control<QWidget>("JvDBGrid1");
    control<QWidget>("DBNavigator1");
    control<QLabel>("lblRecordCount");

    EXPECT_TRUE(control<QRadioButton>("RBLocale")->isChecked());
    EXPECT_FALSE(control<QLineEdit>("EditServeur")->isVisible());
    EXPECT_FALSE(control<QComboBox>("ComboProtocol")->isVisible());
    EXPECT_EQ(control<QComboBox>("ComboProtocol")->currentText(), QStringLiteral("TCP"));
    EXPECT_EQ(control<QComboBox>("ComboDialect")->currentText(), QStringLiteral("1"));
    auto *charSets = control<QComboBox>("ComboCharSet");
    EXPECT_EQ(charSets->currentText(), QStringLiteral("NONE"));
    // ASSERT rather than EXPECT, because the following itemText calls index up to 27 and would
    // read past a shorter list.
    ASSERT_EQ(charSets->count(), 28);
    EXPECT_EQ(charSets->itemText(25), QStringLiteral("WIN1254"));
    EXPECT_EQ(charSets->itemText(26), QStringLiteral("UTF8"));
    // The last of the 28 character-set entries is expected to be an empty item.
    EXPECT_EQ(charSets->itemText(27), QString());

    EXPECT_FALSE(form->Connected());
    for (const char *name : {"btnDisconnect", "ComboTables", "ckbSystables", "btnImport"})
        EXPECT_FALSE(control<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(control<QWidget>("btnConnect")->isEnabled());
    EXPECT_TRUE(control<QLabel>("lblRecordCount")->text().isEmpty());

    // Flattens the menu bar into "Top > Item" strings, so any added, removed or renamed entry
    // changes the compared list.
    QStringList menu;
    for (QAction *top : form->menuBar()->actions())
        for (QAction *item : top->menu()->actions())
            menu << top->text() + QStringLiteral(" > ") + item->text();
    EXPECT_EQ(menu, (QStringList{"&File > &Quit", "&Infos > &About ..."}));

    // The data folder is only expected where the process could write to /var/lib, so the test
    // still passes on machines without that permission.
    if (access("/var/lib", W_OK) == 0) {
        EXPECT_TRUE(QDir(QStringLiteral("/var/lib/Mostrelle/Ferrovane")).exists());
    }
}

// Checks the file dialog that the filename edit builds: open mode, an existing file only, the
// three filters, and its starting folder.
TEST_F(MainWindowTest, DatabaseFileDialog)
{
    const QString startDir = QDir::currentPath();
    QDir::setCurrent(QDir::tempPath()); // the dialog keeps the folder of the start
    auto *edit = control<TJvFilenameEdit>("JvFilenameEdit1");
    // The test owns the returned dialog and deletes it at the end of the scope.
    const std::unique_ptr<QFileDialog> dialog(edit->CreateDialog());
    // Restored right after creation so that later tests keep the original working folder; the
    // check below still sees the folder that was current at start, not the temporary one.
    QDir::setCurrent(startDir);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(startDir).absolutePath());
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Interbase File (*.gdb)", "Firebird File (*.fdb)", "All Files (*)"}));
}

// One connect and disconnect cycle over a local database, covering table listing, browsing, record
// counts, the system-table switch, and reconnecting with the Return key.
TEST_F(MainWindowTest, ConnectListsSortedTablesOpensAndCountsTheFirst)
{
    const std::string db = dir.File("tables.fdb");
    CreateDatabase(db, {"CREATE TABLE ZEBRA (ID INTEGER)", "CREATE TABLE Mango (ID INTEGER, NAME VARCHAR(20))",
                        "CREATE TABLE ALPHA (ID INTEGER)", "INSERT INTO ALPHA VALUES (1)",
                        "INSERT INTO ALPHA VALUES (2)", "INSERT INTO ALPHA VALUES (3)"});
    form->show();
    // The fixture helper fills the local entry with this file; the user, password, character set
    // and dialect seen below are the values that path produces.
    enterLocalDatabase(db);
    clickConnect();

    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
    EXPECT_TRUE(form->Connected());
    EXPECT_TRUE(form->IBDatabase1.Connected());
    EXPECT_EQ(form->IBDatabase1.Params, (std::vector<std::string>{"user_name=SYSDBA", "password=", "lc_ctype=UTF8"}));
    EXPECT_EQ(form->IBDatabase1.SQLDialect(), 3);
    for (const QString &name : entryNames)
        EXPECT_FALSE(control<QWidget>(name.toLatin1().constData())->isEnabled()) << name.toStdString();
    for (const char *name : {"ComboTables", "ckbSystables", "btnDisconnect", "btnImport"})
        EXPECT_TRUE(control<QWidget>(name)->isEnabled()) << name;
    EXPECT_FALSE(control<QWidget>("btnConnect")->isEnabled());

    // Unquoted names are stored in upper case by the server, so Mango is listed as MANGO, and the
    // list comes out sorted.
    EXPECT_EQ(tableList(), (QStringList{"ALPHA", "MANGO", "ZEBRA"}));
    EXPECT_EQ(control<QComboBox>("ComboTables")->currentText(), QStringLiteral("ALPHA"));
    EXPECT_EQ(form->BrowseSQL(), "select * from ALPHA");
    // The query text is kept as lines, with a trailing empty line after the select.
    EXPECT_EQ(form->IBQuery2.SQL(), (std::vector<std::string>{"select * from ALPHA", ""}));
    EXPECT_TRUE(form->IBQuery2.Active());
    EXPECT_EQ(control<QLabel>("lblRecordCount")->text(), QStringLiteral("3 records"));

    // A generator binding is set by hand so the test can show that choosing another table clears
    // it.
    form->IBQuery2.GeneratorField.Generator = "GEN_X";
    form->IBQuery2.GeneratorField.Field = "ID";
    chooseTable(QStringLiteral("MANGO"));
    EXPECT_EQ(form->BrowseSQL(), "select * from MANGO");
    EXPECT_FALSE(form->IBQuery2.GeneratorField.IsComplete());
    EXPECT_EQ(form->IBQuery2.FieldCount(), 2);
    EXPECT_EQ(control<QLabel>("lblRecordCount")->text(), QStringLiteral("0 records"));

    control<QCheckBox>("ckbSystables")->click();
    const QStringList withSystem = tableList();
    EXPECT_TRUE(withSystem.contains(QStringLiteral("RDB$RELATIONS")));
    QStringList sorted = withSystem;
    // The reference order compares upper-cased names, and stable_sort leaves equal keys in place,
    // so only a case-insensitive ascending order matches the combo's list.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
    EXPECT_EQ(withSystem, sorted);
    // Showing system tables reloads the list but keeps the table that was chosen.
    EXPECT_EQ(control<QComboBox>("ComboTables")->currentText(), QStringLiteral("ALPHA"));

    // After a disconnect, every trace of the session is expected to be gone: the table list, the
    // selection, the count label and the grid rows, with the entry widgets enabled again.
    control<QPushButton>("btnDisconnect")->click();
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
    EXPECT_FALSE(form->Connected());
    EXPECT_FALSE(form->IBDatabase1.Connected());
    EXPECT_EQ(tableList(), QStringList());
    EXPECT_EQ(control<QComboBox>("ComboTables")->currentText(), QString());
    EXPECT_TRUE(control<QLabel>("lblRecordCount")->text().isEmpty());
    EXPECT_EQ(control<TJvDBGrid>("JvDBGrid1")->model()->rowCount(), 0);
    for (const QString &name : entryNames)
        EXPECT_TRUE(control<QWidget>(name.toLatin1().constData())->isEnabled()) << name.toStdString();
    for (const char *name : {"ComboTables", "ckbSystables", "btnDisconnect", "btnImport"})
        EXPECT_FALSE(control<QWidget>(name)->isEnabled()) << name;

    // Enter in the password box presses the default button.
    QTest::keyClick(control<QLineEdit>("EditPassword"), Qt::Key_Return);
    // Connecting again proves that the disconnect left the form ready for a second attach.
    EXPECT_TRUE(form->Connected());
}

// Browsing builds "select * from " plus the bare name, so a name needing double quotes is folded
// to upper case or split by the parser and cannot be found.
TEST_F(MainWindowTest, TableNamesNeedingQuotesCannotBeOpened)
{
    const std::string db = dir.File("quoted.fdb");
    CreateDatabase(db, {"CREATE TABLE \"apple\" (ID INTEGER)", "CREATE TABLE ZEBRA (ID INTEGER)",
                        "CREATE TABLE \"Big Table\" (ID INTEGER)"});
    form->show();
    enterLocalDatabase(db);
    clickConnect();

    // The listing keeps the quoted names' case and sorts without regard to case, so "apple" comes
    // first and is opened first.
    EXPECT_EQ(tableList(), (QStringList{"apple", "Big Table", "ZEBRA"}));
    // The failed open of "apple" gives exactly one error, while the connection itself stays up.
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::mkError);
    EXPECT_TRUE(messages.Messages[0].Text.contains(QStringLiteral("Table unknown")))
        << messages.Texts()[0].toStdString();
    EXPECT_TRUE(form->Connected());
    EXPECT_FALSE(form->IBQuery2.Active());
    EXPECT_FALSE(control<QWidget>("btnImport")->isEnabled());
    EXPECT_TRUE(control<QLabel>("lblRecordCount")->text().isEmpty());

    chooseTable(QStringLiteral("ZEBRA"));
    EXPECT_TRUE(control<QWidget>("btnImport")->isEnabled());
    EXPECT_EQ(control<QLabel>("lblRecordCount")->text(), QStringLiteral("0 records"));

    messages.Clear();
    chooseTable(QStringLiteral("Big Table"));
    EXPECT_EQ(messages.Messages.size(), 1u);
    // The name goes into the SQL unquoted, space included, which is why this open fails too.
    EXPECT_EQ(form->BrowseSQL(), "select * from Big Table");
    EXPECT_FALSE(control<QWidget>("btnImport")->isEnabled());
    EXPECT_FALSE(form->IBQuery2.Active());
}

// A new database has only system relations, so the user table list is empty and a plain notice is
// shown instead of an error.
TEST_F(MainWindowTest, OnlySystemRelations)
{
    const std::string db = dir.File("empty.fdb");
    CreateDatabase(db);
    form->show();
    enterLocalDatabase(db);
    clickConnect();

    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::mkPlain);
    EXPECT_EQ(messages.Messages[0].Caption, QStringLiteral("Ferrovane"));
    EXPECT_EQ(messages.Messages[0].Text, QStringLiteral("No table found in Database : Cannot run Import !"));
    EXPECT_TRUE(form->Connected());
    EXPECT_TRUE(tableList().isEmpty());
    EXPECT_FALSE(control<QWidget>("btnImport")->isEnabled());
    EXPECT_FALSE(form->IBQuery2.Active());

    // Once system relations are shown there is a table to open, so the query activates and import
    // becomes possible, without a second message.
    control<QCheckBox>("ckbSystables")->click();
    EXPECT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(form->IBQuery2.Active());
    EXPECT_TRUE(control<QWidget>("btnImport")->isEnabled());
}

// An attach to a file that does not exist reports one error naming the file and leaves the window
// in its disconnected layout.
TEST_F(MainWindowTest, FailedAttachChangesNothingButTheFlag)
{
    form->show();
    enterLocalDatabase(dir.File("missing/nothing.fdb"));
    clickConnect();

    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::mkError);
    EXPECT_TRUE(messages.Messages[0].Text.contains(QStringLiteral("nothing.fdb"))) << messages.Texts()[0].toStdString();
    EXPECT_FALSE(form->Connected());
    EXPECT_FALSE(form->IBDatabase1.Connected());
    for (const QString &name : entryNames)
        EXPECT_TRUE(control<QWidget>(name.toLatin1().constData())->isEnabled()) << name.toStdString();
    EXPECT_TRUE(control<QWidget>("btnConnect")->isEnabled());
    for (const char *name : {"ComboTables", "ckbSystables", "btnDisconnect", "btnImport"})
        EXPECT_FALSE(control<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(tableList().isEmpty());
}

// The name handed to the attach; none of these can be reached, which is the point.
TEST_F(MainWindowTest, DatabaseNameOfEachServerType)
{
    // Each case gives the server type, the protocol index, the two entry texts, and the database
    // name the form is expected to build from them.
    struct Case {
        bool remote;
        int protocol;
        QString server;
        QString file;
        std::string expected;
    };
    // Protocol 1 gives the \\server\file form and protocol 2 the server@file form. Only the file
    // is trimmed, so " srv " keeps its spaces, as in " srv @emp". The local case keeps the file's
    // leading space.
    const std::vector<Case> cases = {
        {true, 1, "srv", " C:\\data\\x.fdb ", "\\\\srv\\C:\\data\\x.fdb"},
        {true, 2, "srv", "emp", "srv@emp"},
        {true, 2, " srv ", " emp ", " srv @emp"},
        {false, 0, "", " " + QString::fromStdString(dir.File("lead.fdb")), " " + dir.File("lead.fdb")},
    };
    form->show();
    for (const Case &c : cases) {
        messages.Clear();
        // Clicking RBRemote also resets the protocol to index 0, so the index is set afterwards.
        control<QRadioButton>(c.remote ? "RBRemote" : "RBLocale")->click();
        control<QComboBox>("ComboProtocol")->setCurrentIndex(c.protocol);
        control<QLineEdit>("EditServeur")->setText(c.server);
        control<TJvFilenameEdit>("JvFilenameEdit1")->setText(c.file);
        clickConnect();
        // The name is read back after the failed attach, so it is recorded even when no connection
        // results.
        EXPECT_EQ(form->IBDatabase1.DatabaseName(), c.expected);
        EXPECT_EQ(messages.Messages.size(), 1u) << c.expected;
        EXPECT_FALSE(form->Connected()) << c.expected;
    }
}

// Over TCP the built name is server, a colon, then the file, with only the file's surrounding
// spaces removed.
TEST_F(MainWindowTest, RemoteOverTcpTrimsTheFileOnly)
{
    FirebirdServer server;
    const std::string db = dir.File("remote.fdb");
    CreateDatabase(db, {"CREATE TABLE R (ID INTEGER)"});
    form->show();
    control<QRadioButton>("RBRemote")->click();
    // The server entry carries host/port, which reaches the test server on its own port.
    control<QLineEdit>("EditServeur")->setText(QStringLiteral("localhost/%1").arg(server.Port()));
    control<TJvFilenameEdit>("JvFilenameEdit1")->setText(QStringLiteral("  %1 ").arg(QString::fromStdString(db)));
    control<QLineEdit>("EditUser")->setText(QStringLiteral("SYSDBA"));
    control<QLineEdit>("EditPassword")->setText(QString::fromLatin1(FirebirdServer::Password));
    clickConnect();
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(form->IBDatabase1.DatabaseName(), "localhost/" + std::to_string(server.Port()) + ":" + db);
    EXPECT_TRUE(form->Connected());
    EXPECT_EQ(tableList(), QStringList{QStringLiteral("R")});
    control<QPushButton>("btnDisconnect")->click();
}

// A table of Firebird 4's new column types opens in the grid like any other, and can be
// imported into.
TEST_F(MainWindowTest, AFirebird4TableOfTheNewTypesIsBrowsed)
{
    FERROVANE_REQUIRE_FIREBIRD_SERVER(FirebirdServer::Kind::Firebird4);
    FirebirdServer server(FirebirdServer::Kind::Firebird4);
    const FirebirdServer::ServerFile file = server.DatabasePath("browse.fdb");
    server.CreateDatabase(file.ServerPath);
    // The client library reads these variables as the login for ExecuteStatements' own attach.
    setenv("ISC_USER", "SYSDBA", 1);
    setenv("ISC_PASSWORD", FirebirdServer::Password, 1);
    ExecuteStatements(server.Connection(file.ServerPath),
                      {"CREATE TABLE N (I INT128, D DECFLOAT(34), N38 NUMERIC(38,4), "
                       "TS TIMESTAMP WITH TIME ZONE, B BINARY(2))",
                       "INSERT INTO N VALUES (-170141183460469231731687303715884105728, 1E-6143, "
                       "-1234567890123456789012345678901234.5678, '2026-12-13 10:30 Europe/Berlin', 'ab')"});
    // Cleared before the form connects, so the form's login comes only from the user and password
    // boxes.
    unsetenv("ISC_USER");
    unsetenv("ISC_PASSWORD");
    form->show();
    control<QRadioButton>("RBRemote")->click();
    control<QLineEdit>("EditServeur")->setText(QStringLiteral("127.0.0.1/%1").arg(server.Port()));
    control<TJvFilenameEdit>("JvFilenameEdit1")->setText(QString::fromStdString(file.ServerPath));
    control<QLineEdit>("EditUser")->setText(QStringLiteral("SYSDBA"));
    control<QLineEdit>("EditPassword")->setText(QString::fromLatin1(FirebirdServer::Password));
    clickConnect();
    ASSERT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
    // The label uses "records" even for a single row.
    EXPECT_EQ(control<QLabel>("lblRecordCount")->text(), QStringLiteral("1 records"));
    EXPECT_TRUE(control<QPushButton>("btnImport")->isEnabled());
    const QAbstractItemModel *grid = control<QTableView>("JvDBGrid1")->model();
    ASSERT_EQ(grid->rowCount(), 1);
    QStringList row;
    for (int c = 0; c < grid->columnCount(); ++c)
        row << grid->data(grid->index(0, c)).toString();
    // The zoned value is the server's own text, in the connection's dialect's date layout.
    ASSERT_EQ(row.size(), 5);
    // Only the time and zone part of the zoned column is compared; it is then removed so that the
    // other four columns can be compared exactly.
    EXPECT_TRUE(row[3].endsWith(QStringLiteral("10:30:00.0000 Europe/Berlin"))) << row[3].toStdString();
    row.removeAt(3);
    EXPECT_EQ(row, (QStringList{"-170141183460469231731687303715884105728", "1E-6143",
                                "-1234567890123456789012345678901234.5678", "ab"}));
    control<QPushButton>("btnDisconnect")->click();
}

// Checks that the server and protocol widgets appear only for a remote server, and what switching
// between the two types resets.
TEST_F(MainWindowTest, ServerTypeSwitch)
{
    form->show();
    auto *server = control<QLineEdit>("EditServeur");
    auto *protocol = control<QComboBox>("ComboProtocol");
    control<QRadioButton>("RBRemote")->click();
    EXPECT_TRUE(server->isVisible());
    EXPECT_TRUE(protocol->isVisible());
    EXPECT_TRUE(control<QLabel>("lblServer")->isVisible());
    server->setText(QStringLiteral("srv"));
    protocol->setCurrentIndex(2);

    control<QRadioButton>("RBRemote")->click(); // clicking it again starts over with TCP
    EXPECT_EQ(protocol->currentIndex(), 0);
    EXPECT_EQ(server->text(), QStringLiteral("srv"));

    protocol->setCurrentIndex(1);
    // Going back to local clears the server text and sets the protocol back to index 0, so a later
    // remote choice starts fresh.
    control<QRadioButton>("RBLocale")->click();
    EXPECT_FALSE(server->isVisible());
    EXPECT_FALSE(protocol->isVisible());
    EXPECT_TRUE(server->text().isEmpty());
    EXPECT_EQ(protocol->currentIndex(), 0);
}

// The uncommitted insert lets the test show that quitting with Yes keeps it, while answering No
// changes nothing.
TEST_F(MainWindowTest, QuitAsksAndYesCommitsByDetaching)
{
    const std::string db = dir.File("quit.fdb");
    CreateDatabase(db, {"CREATE TABLE T (ID INTEGER)"});
    form->show();
    enterLocalDatabase(db);
    clickConnect();
    // Runs inside the form's own transaction, which is still open at this point.
    TIBSQL insert(&form->IBDatabase1, &form->IBTransaction1);
    insert.SetSQLText("INSERT INTO T VALUES (7)");
    insert.ExecQuery();

    // Scripts a No to the next question, so close() is refused.
    messages.Answers = {false};
    EXPECT_FALSE(form->close());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::mkQuestion);
    EXPECT_EQ(messages.Messages[0].Caption, QStringLiteral("Confirmation"));
    EXPECT_EQ(messages.Messages[0].Text, QStringLiteral("Quit Ferrovane ?"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Connected());
    EXPECT_TRUE(form->IBDatabase1.Connected());
    // Nothing is written to the settings file while the quit is refused.
    EXPECT_TRUE(settings->ReadIni().isEmpty());

    control<QPushButton>("btnQuit")->click(); // answered Yes
    EXPECT_EQ(messages.Messages.size(), 2u);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->IBDatabase1.Connected());
    // A separate query sees the row, so the work of the form's transaction was committed when the
    // form detached.
    EXPECT_EQ(QueryColumn(db, "SELECT ID FROM T"), std::vector<std::string>{"7"});
    // Settings are written only on a confirmed quit, with the form's section first.
    EXPECT_TRUE(settings->ReadIni().startsWith(QStringLiteral("[MainFerrovaneForm]\n")));
}

TEST_F(MainWindowTest, AboutBox)
{
    form->findChild<QAction *>(QStringLiteral("mnuAbout"))->trigger();
    ASSERT_EQ(messages.Messages.size(), 1u);
    const TMessage &about = messages.Messages[0];
    EXPECT_EQ(about.Kind, TMessageKind::mkInformation);
    EXPECT_TRUE(about.Text.startsWith(QStringLiteral("Ferrovane " FERROVANE_VERSION "\n"))) << about.Text.toStdString();
    EXPECT_TRUE(about.Text.contains(QStringLiteral("Physical memory: "))) << about.Text.toStdString();
    EXPECT_TRUE(about.Text.endsWith(QStringLiteral(" KB"))) << about.Text.toStdString();
    // The about text must fit within the recorder's length limit.
    EXPECT_LE(about.Text.size(), MaxMessageText);
}

} // namespace

namespace {

// Every visible control inside its parent's rectangle, none over a sibling.
void expectTidy(const QWidget *parent)
{
    // Only direct children are compared, because grandchildren are laid out within their own
    // parent's rectangle.
    const QList<QWidget *> children = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    std::vector<const QWidget *> shown;
    // Hidden widgets, separate windows and Qt's internal "qt_" children are left out of the check.
    for (const QWidget *w : children)
        if (w->isVisible() && !w->isWindow() && !w->objectName().startsWith(QLatin1String("qt_")))
            shown.push_back(w);
    for (const QWidget *w : shown) {
        EXPECT_TRUE(parent->rect().contains(w->geometry())) << w->objectName().toStdString();
        for (const QWidget *other : shown)
            if (other != w && !w->objectName().isEmpty() && !other->objectName().isEmpty()) {
                EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                    << w->objectName().toStdString() << " / " << other->objectName().toStdString();
            }
    }
}

// Connects to a small table and checks, at the window's minimum size, that nothing spills over or
// overlaps, for both server types.
TEST_F(MainWindowTest, LaidOutAtTheSmallestSize)
{
    const std::string db = dir.File("look.fdb");
    CreateDatabase(db, {"CREATE TABLE CUSTOMERS (ID INTEGER NOT NULL, NAME VARCHAR(40), CITY VARCHAR(30), "
                        "COUNTRY CHAR(2), CREATED DATE)",
                        "INSERT INTO CUSTOMERS VALUES (1, 'Durand et Fils', 'Lyon', 'FR', '2026-03-02')",
                        "INSERT INTO CUSTOMERS VALUES (2, 'Oakridge Supplies', 'Leeds', 'GB', NULL)"});
    form->show();
    // resize can go no smaller than the minimum, so this shows the window at its smallest.
    form->resize(form->minimumSize());
    enterLocalDatabase(db);
    clickConnect();
    // Lets pending layout and resize events run before any geometry is read.
    QApplication::processEvents();
    // A window that grew past its minimum, for example to fit the loaded grid, stops the test
    // here.
    ASSERT_EQ(form->size(), QSize(773, 535));
    for (const char *name : {"ClientArea", "GroupDatabase", "GroupTable", "TitleBand"})
        expectTidy(control<QWidget>(name));
    EXPECT_GE(control<QWidget>("JvDBGrid1")->height(), 150);

    // The first pass disconnects the session from above; in the second the disconnect button is
    // already disabled, and clicking it does nothing.
    for (bool remote : {false, true}) {
        control<QPushButton>("btnDisconnect")->click();
        control<QRadioButton>(remote ? "RBRemote" : "RBLocale")->click();
        QApplication::processEvents();
        expectTidy(control<QWidget>("GroupDatabase"));
    }
    // FERROVANE_SCREENSHOT=folder keeps pictures of the window for a look by eye.
    if (const char *folder = std::getenv("FERROVANE_SCREENSHOT")) {
        control<QRadioButton>("RBLocale")->click();
        clickConnect();
        // One picture at a roomier size and one at the minimum, both while connected, and a third
        // of the remote layout after a disconnect.
        form->resize(900, 600);
        QApplication::processEvents();
        form->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/main-window.png"));
        form->resize(form->minimumSize());
        QApplication::processEvents();
        form->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/main-window-smallest.png"));
        control<QPushButton>("btnDisconnect")->click();
        control<QRadioButton>("RBRemote")->click();
        form->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/main-window-remote.png"));
    }
}

} // namespace
