/*
 * Runs the dialog that prepares an import into the main window's chosen table, or an SQL script of
 * that import, and then starts the import wizard. Showing the dialog loads the table's fields,
 * keys, identities and generators into its lists. The user's choice of key and update columns,
 * with the quoting box, produces the destination's statements in the main window's update object;
 * only a successful generation enables Import. Import checks the entries, sets up the wizard for
 * script or import mode, reopens the destination query with the chosen generator and runs the
 * wizard. The wizard's OK close rebuilds the statements from its mappings, and script mode writes
 * the collected script afterwards.
 */
#include "app/ConfigImportUnit.h"

#include "app/FerrovaneApplication.h"
#include "app/MainFerrovaneUnit.h"
#include "ui_ConfigImportUnit.h"
#include "values/StringList.h"
#include "wizard/MessageBoxes.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHideEvent>
#include <QShowEvent>
#include <QUrl>

#include <algorithm>
#include <ctime>

namespace {

// Properties handed to the placement keeper, which saves them when the dialog hides.
const QStringList storedProps = {
    QStringLiteral("ckbAbortOnProblem.Checked"), QStringLiteral("CommitCountEdit.Text"),
    QStringLiteral("RBImport.Checked"),          QStringLiteral("RBSQL.Checked"),
    QStringLiteral("OutputFileEdit.Text"),       QStringLiteral("ckbQuote.Checked"),
    QStringLiteral("ckbAutoSetup.Checked"),      QStringLiteral("ckbGenCommit.Checked"),
    QStringLiteral("ckbGenConnect.Checked"),     QStringLiteral("ckbOpenOutput.Checked"),
};

// Description and pattern alternate, separated by '|': two choices, SQL scripts and all files.
const QString scriptFilter = QStringLiteral("SQL Script (*.sql)|*.sql|All files (*.*)|*.*");

// The modes a script cannot express: they depend on what the table holds when it runs.
constexpr TImportMode scriptlessModes[] = {TImportMode::imAppendUpdate, TImportMode::imCopy,
                                           TImportMode::imAppendNewOnly};

std::string toStd(const QString &s) { return s.toStdString(); }

// Texts of the selected rows in list order; an empty vector when nothing is selected.
std::vector<std::string> selectedTexts(const QListWidget &list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->isSelected())
            texts.push_back(toStd(list.item(i)->text()));
    return texts;
}

// Selecting all skips rows without ItemIsSelectable, so the server-filled identity rows stay
// unselected. NoUpdate moves the current row to the top without changing the selection.
void selectAll(QListWidget &list, bool selected)
{
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setSelected(selected && (list.item(i)->flags() & Qt::ItemIsSelectable));
    if (list.count() > 0)
        list.setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

} // namespace

// QFileInfo resolves a relative name against the working directory before it becomes a file URL.
std::function<void(const QString &)> TConfigImportForm::OpenDocument = [](const QString &fileName) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
};

// setupUi must come first, since every step below reaches widgets through ui_. The two closing
// calls bring the visibility of the script and generator widgets in line with the states the
// designer or the stored settings left checked.
TConfigImportForm::TConfigImportForm(TMainFerrovaneForm &mainForm, QWidget *parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::TConfigImportForm>()),
      main_(mainForm),
      formStorage_(*this, mainForm.SettingsStore(), QStringLiteral("ConfigImportForm"), storedProps, true)
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The dialog cannot be resized: its designed size is kept.
    setFixedSize(size());
    ui_->OutputFileEdit->SetFilter(scriptFilter);
    ui_->OutputFileEdit->SetSaveDialog(QStringLiteral("sql"));
    ui_->CommitCountEdit->setValidator(new QIntValidator(this));
    // These widgets are shown and hidden by mode; keeping their space stops the fixed-size layout
    // from moving the rest.
    for (QWidget *w : {static_cast<QWidget *>(ui_->lblOutputFile), static_cast<QWidget *>(ui_->OutputFileEdit),
                       static_cast<QWidget *>(ui_->ComboGenerator), static_cast<QWidget *>(ui_->ComboGeneratorField),
                       static_cast<QWidget *>(ui_->lblGeneratorField)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    SetWizardDefaults();
    ConnectHandlers();
    RBImportClick();
    ckbUseGeneratorClick();
}

TConfigImportForm::~TConfigImportForm() = default;

void TConfigImportForm::SetWizardDefaults()
{
    TVxIWizardDlg &w = VxIWizardDlg1;
    w.DataSet = &main_.IBQuery2;
    w.Title = "Firebird / Interbase Import Wizard";
    w.TitleStatus = "Importing ...";
    w.SourceFileName = "ferrovane.txt";
    // Every import format except vCalendar is offered.
    w.Formats = TTableTypeImports::All();
    w.Formats.Exclude(TTableTypeImport::teVCalendar);
    w.ConfirmExecuteStart = true;
    w.Options = TVxIOptions{TVxIOption::soShowMessage, TVxIOption::soExtendedStatistic, TVxIOption::soWaitCursor};
    w.AnimatedStatus = true;
    w.UseDisplayNames = true;
    w.SQLOptions.SQLTerm = ";";
    w.SetRecordSeparatorCustom("\r\n");
    // The chained assignment turns on all four specification rights at once.
    w.UserAccess.Specification = w.UserAccess.SpecificationSave = w.UserAccess.SpecificationLoad =
        w.UserAccess.SpecificationDelete = true;
    TVxIDataFormats &f = w.DataFormats;
    f.DateOrder = TVxIDateOrder::doDMY;
    f.DateSeparator = '/';
    f.TimeSeparator = ':';
    f.FourDigitYear = true;
    f.LeadingZerosInDate = true;
    f.ThousandSeparator = '\xA0';
    f.DecimalSeparator = ',';
    f.CurrencyString = "\xE2\x82\xAC"; // the euro sign
    f.BooleanTrue = "True";
    f.BooleanFalse = "False";
    f.UseRegionalSettings = false;
    w.SpecificationDir = "specifications/";
    w.OnAfterRecordEvent = nullptr;
    // Only an OK close rebuilds the statements; a cancelled wizard leaves those of
    // btnUpdateSQLClick in place.
    w.OnClose = [this](TVxIWizardDlg *, TModalResult &result) {
        if (result == TModalResult::mrOk)
            WriteMappedIdentities();
    };
    w.OnAfterExecute = [this](TVxImportBaseComponent *) {
        // Nothing was imported yet in this window: whatever the script holds is no script.
        if (ScriptMode() && VxIWizardDlg1.Statistic.TotalCount == 0)
            Script.Clear();
    };
}

void TConfigImportForm::ConnectHandlers()
{
    // Every button handler is wrapped in Guarded, so an error inside it does not leave the slot.
    auto onClick = [this](QAbstractButton *button, auto handler) {
        connect(button, &QAbstractButton::clicked, this, Guarded(handler));
    };
    // Both radio buttons share one handler, which reads the checked mode itself.
    onClick(ui_->RBImport, [this] { RBImportClick(); });
    onClick(ui_->RBSQL, [this] { RBImportClick(); });
    onClick(ui_->ckbUseGenerator, [this] { ckbUseGeneratorClick(); });
    onClick(ui_->ckbAutoSetup, [this] { ckbAutoSetupClick(); });
    onClick(ui_->BtnDetectKeys, [this] { BtnDetectKeysClick(); });
    onClick(ui_->btnUpdateAll, [this] { btnUpdateAllClick(); });
    onClick(ui_->btnUpdateSQL, [this] { btnUpdateSQLClick(); });
    onClick(ui_->btnImport, [this] { btnImportClick(); });
    onClick(ui_->btnCancel, [this] { reject(); });
}

// Spontaneous shows come from the window system, such as a restore after minimising; only a show
// from the program reloads the metadata.
void TConfigImportForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Guarded([this] { FormShow(); })();
}

// As with showing, only a hide caused by the program, such as closing the dialog, saves the
// placement.
void TConfigImportForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        Guarded([this] { formStorage_.Save(); })();
}

// The order matters: LoadMetadata refills the lists and unchecks the generator; the script is
// cleared before the first run; auto setup, if checked, then detects the keys and generates the
// statements for the lists just filled.
void TConfigImportForm::FormShow()
{
    LoadMetadata();
    // Dialect 1 forces quoting off and locks the box, whatever the settings restored.
    const bool dialect1 = main_.DialectText() == QLatin1String("1");
    if (dialect1)
        ui_->ckbQuote->setChecked(false);
    ui_->ckbQuote->setEnabled(!dialect1);
    Script.Clear();
    ckbUseGeneratorClick();
    ckbAutoSetupClick();
}

bool TConfigImportForm::ScriptMode() const { return ui_->RBSQL->isChecked(); }

// Script mode shows the output entries and forces the generator off; import mode clears the output
// file and lets the generator be chosen again.
void TConfigImportForm::RBImportClick()
{
    const bool script = ScriptMode();
    for (QWidget *w : std::initializer_list<QWidget *>{ui_->lblOutputFile, ui_->OutputFileEdit, ui_->ckbGenConnect,
                                                       ui_->ckbGenCommit, ui_->ckbOpenOutput})
        w->setVisible(script);
    if (!script) {
        ui_->OutputFileEdit->setText({});
        ui_->ckbUseGenerator->setEnabled(true);
        return;
    }
    // Unchecking first and running the generator handler resets and hides the combos before the
    // box is locked.
    ui_->ckbUseGenerator->setChecked(false);
    ckbUseGeneratorClick();
    ui_->ckbUseGenerator->setEnabled(false);
}

// Unchecking resets both combos to no choice, so a later check finds nothing stale.
void TConfigImportForm::ckbUseGeneratorClick()
{
    const bool use = ui_->ckbUseGenerator->isChecked();
    if (!use) {
        ui_->ComboGenerator->setCurrentIndex(-1);
        ui_->ComboGeneratorField->setCurrentIndex(-1);
    }
    ui_->ComboGenerator->setVisible(use);
    ui_->ComboGeneratorField->setVisible(use);
    ui_->lblGeneratorField->setVisible(use);
}

void TConfigImportForm::SetUseGenerator(bool use)
{
    ui_->ckbUseGenerator->setChecked(use);
    ckbUseGeneratorClick();
}

// Import is disabled at every change; only a successful btnUpdateSQLClick enables it again. In
// manual mode the user must press the update button before importing.
void TConfigImportForm::ckbAutoSetupClick()
{
    ui_->btnImport->setEnabled(false);
    const bool automatic = ui_->ckbAutoSetup->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{ui_->lbPrimaryKeys, ui_->lbFieldsToUpdate, ui_->BtnDetectKeys,
                                                       ui_->btnUpdateAll, ui_->btnUpdateSQL})
        w->setEnabled(!automatic);
    // Quoting means nothing to a dialect 1 connection: the box stays off there.
    const bool dialect1 = main_.DialectText() == QLatin1String("1");
    ui_->ckbQuote->setEnabled(!automatic && !dialect1);
    if (!automatic)
        return;
    // Automatic setup quotes only when the dialect text is exactly "3"; other dialects leave it
    // unchecked.
    ui_->ckbQuote->setChecked(main_.DialectText() == QLatin1String("3"));
    // Detect keys, select all update columns, then generate: the generation reads both selections,
    // so it must come last.
    BtnDetectKeysClick();
    btnUpdateAllClick();
    btnUpdateSQLClick();
}

// The table name and the four metadata queries of the main window give the destination's fields,
// keys, identities and generators.
void TConfigImportForm::LoadMetadata()
{
    metadata_ = LoadDestinationMetadata(toStd(main_.TableName()), main_.IBQueryFields, main_.IBQueryPK,
                                        main_.IBQueryPKFields, main_.IBQueryGenerator);
    FillLists();
}

// Each field enters the key list. An identity field appears disabled in the update list and is
// kept out of the generator field combo. Example: fields ID (identity) and NAME give keys ID and
// NAME, update rows "ID (filled by the server)" and NAME with NAME selected, and one generator
// field, NAME.
void TConfigImportForm::FillLists()
{
    ui_->ckbUseGenerator->setChecked(false);
    ui_->lbPrimaryKeys->clear();
    ui_->lbFieldsToUpdate->clear();
    ui_->ComboGeneratorField->clear();
    for (const std::string &field : metadata_.Fields) {
        const QString name = QString::fromStdString(field);
        ui_->lbPrimaryKeys->addItem(name);
        if (metadata_.IsIdentity(field)) {
            // The server fills an identity column: it is shown, but not written.
            auto *item = new QListWidgetItem(name + QStringLiteral(" (filled by the server)"), ui_->lbFieldsToUpdate);
            // Without ItemIsSelectable the row can be neither selected by selectAll nor by the
            // user, so selectedTexts never returns the suffixed text.
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        } else {
            ui_->lbFieldsToUpdate->addItem(name);
            ui_->ComboGeneratorField->addItem(name);
        }
    }
    ui_->ComboGeneratorField->setCurrentIndex(-1);
    selectAll(*ui_->lbFieldsToUpdate, true);
    // Runs after the key list is filled, so the detected keys have rows to select.
    BtnDetectKeysClick();
    ui_->ComboGenerator->clear();
    for (const std::string &generator : metadata_.Generators)
        ui_->ComboGenerator->addItem(QString::fromStdString(generator));
    ui_->ComboGenerator->setCurrentIndex(-1);
    // The generator box was unchecked at the start, so this hides the freshly filled combos.
    ckbUseGeneratorClick();
}

// Clears the key selection, then selects each row whose text equals a key field exactly, case
// included; a key with no matching row is passed over.
void TConfigImportForm::BtnDetectKeysClick()
{
    QListWidget &list = *ui_->lbPrimaryKeys;
    selectAll(list, false);
    for (const std::string &key : metadata_.KeyFields)
        for (QListWidgetItem *item :
             list.findItems(QString::fromStdString(key), Qt::MatchExactly | Qt::MatchCaseSensitive))
            item->setSelected(true);
}

void TConfigImportForm::btnUpdateAllClick() { selectAll(*ui_->lbFieldsToUpdate, true); }

void TConfigImportForm::btnUpdateSQLClick()
{
    try {
        // Quoting takes the server's SQL dialect when the box is checked, else 1; a checked box on
        // a dialect 3 database gives 3.
        const int quoting = ui_->ckbQuote->isChecked() ? main_.IBDatabase1.SQLDialect() : 1;
        GenerateUpdateStatements(toStd(main_.TableName()), selectedTexts(*ui_->lbPrimaryKeys),
                                 selectedTexts(*ui_->lbFieldsToUpdate), quoting, main_.IBUpdateSQL2);
    } catch (const std::exception &) {
        // A failed generation shows nothing: the run simply cannot start.
        ui_->btnImport->setEnabled(false);
        return;
    }
    ui_->btnImport->setEnabled(true);
}

// The statements were made before the wizard knew its mappings: an identity column the
// file now gives values to joins the columns written, and a GENERATED ALWAYS one, which
// cannot take them, stops the run before it starts.
void TConfigImportForm::WriteMappedIdentities()
{
    // Without identity columns the statements from btnUpdateSQLClick already cover the written
    // columns.
    if (metadata_.IdentityAlways.empty() && metadata_.IdentityByDefault.empty())
        return;
    const std::vector<std::string> selected = selectedTexts(*ui_->lbFieldsToUpdate);
    // A copy whose Fields keep the metadata order but hold only identity fields and the selected
    // update fields; WrittenFields then narrows it with the wizard's mappings and mode.
    TDestinationMetadata chosen = metadata_;
    chosen.Fields.clear();
    for (const std::string &field : metadata_.Fields)
        if (metadata_.IsIdentity(field) || std::find(selected.begin(), selected.end(), field) != selected.end())
            chosen.Fields.push_back(field);
    // Same quoting rule as btnUpdateSQLClick; unlike there, a failed generation here is not caught
    // in this method.
    const int quoting = ui_->ckbQuote->isChecked() ? main_.IBDatabase1.SQLDialect() : 1;
    GenerateUpdateStatements(toStd(main_.TableName()), selectedTexts(*ui_->lbPrimaryKeys),
                             WrittenFields(chosen, VxIWizardDlg1.Mappings, VxIWizardDlg1.Mode), quoting,
                             main_.IBUpdateSQL2);
}

// Both combos must have a choice; the first one missing gets the focus and the check stops there.
bool TConfigImportForm::ValidateGenerator()
{
    if (ui_->ComboGenerator->currentIndex() < 0) {
        ShowMessageBox(TMessageKind::mkInformation, QStringLiteral("You must specify a generator"),
                       QStringLiteral("Missing Generator Name"));
        ui_->ComboGenerator->setFocus();
        return false;
    }
    if (ui_->ComboGeneratorField->currentIndex() < 0) {
        ShowMessageBox(TMessageKind::mkInformation,
                       QStringLiteral("You must specify \u00e0 field linked to the generator"),
                       QStringLiteral("Missing Linked Field"));
        ui_->ComboGeneratorField->setFocus();
        return false;
    }
    return true;
}

// An existing file needs a Yes to be replaced; No returns to the entry without running anything.
bool TConfigImportForm::ValidateOutputFile()
{
    const QString file = ui_->OutputFileEdit->text().trimmed();
    if (ui_->OutputFileEdit->text().isEmpty()) {
        ShowMessageBox(TMessageKind::mkInformation, QStringLiteral("You must specify an Output File for the script"),
                       QStringLiteral("Missing Output File"));
        ui_->OutputFileEdit->setFocus();
        return false;
    }
    if (QFileInfo::exists(file) &&
        !AskYesNo(QStringLiteral("File %1 allready exists.\r\nDo you want to replace this file ?").arg(file),
                  QStringLiteral("File allready exists"))) {
        ui_->OutputFileEdit->setFocus();
        return false;
    }
    return true;
}

void TConfigImportForm::PrepareScript()
{
    const TSQLScript::TConnect connect{main_.IBDatabase1.DatabaseName(), toStd(main_.UserText()),
                                       toStd(main_.PasswordText())};
    // The connection details reach the script only when "Generate connect" is checked; otherwise a
    // null pointer is passed. The current time is handed over as well.
    PrepareScriptRun(VxIWizardDlg1, Script, main_.IBDatabase1.SQLDialect(), toStd(main_.DialectText()),
                     std::time(nullptr), ui_->ckbGenConnect->isChecked() ? &connect : nullptr);
    // Script mode hides the modes that depend on the table's rows at run time.
    for (TImportMode mode : scriptlessModes)
        VxIWizardDlg1.UserAccess.HiddenImportModes.Include(mode);
}

void TConfigImportForm::PrepareImport()
{
    // Undoes PrepareScript's hiding, since the same wizard object can run a script and then an
    // import in one dialog.
    for (TImportMode mode : scriptlessModes)
        VxIWizardDlg1.UserAccess.HiddenImportModes.Exclude(mode);
    VxIWizardDlg1.ActionKind = TVxIActionKind::akDatasetApply;
    // What script mode set up for its statements has no place in an import.
    VxIWizardDlg1.OnAfterRecordEvent = nullptr;
    VxIWizardDlg1.OnBeforeFieldUpdate = nullptr;
}

void TConfigImportForm::SetGeneratorSetting()
{
    // The generator is kept on the destination query itself, so the setting takes effect when that
    // query reopens.
    TIBGeneratorField &generator = main_.IBQuery2.GeneratorField;
    if (!ui_->ckbUseGenerator->isChecked()) {
        generator.Clear();
        return;
    }
    generator.Generator = Text::Trim(toStd(ui_->ComboGenerator->currentText()));
    generator.Field = Text::Trim(toStd(ui_->ComboGeneratorField->currentText()));
}

// Trimmed selected keys joined by ';': keys ID and CODE give "ID;CODE"; no selection gives "".
std::string TConfigImportForm::SelectedKeys() const
{
    std::string keys;
    for (const std::string &key : selectedTexts(*ui_->lbPrimaryKeys))
        keys += (keys.empty() ? "" : ";") + Text::Trim(key);
    return keys;
}

void TConfigImportForm::btnImportClick()
{
    // Entries are checked before either preparation touches the wizard.
    if (ui_->ckbUseGenerator->isChecked() && !ValidateGenerator())
        return;
    if (ScriptMode()) {
        if (!ValidateOutputFile())
            return;
        PrepareScript();
    } else {
        PrepareImport();
    }
    bool ok = false;
    // The entry is trimmed first: " 500 " gives 500, while an empty entry fails and throws.
    const int commitCount = ui_->CommitCountEdit->text().trimmed().toInt(&ok);
    if (!ok)
        throw EVxIError("'" + toStd(ui_->CommitCountEdit->text()) + "' is not a valid integer value");
    VxIWizardDlg1.AbortOnProblem = ui_->ckbAbortOnProblem->isChecked();
    VxIWizardDlg1.CommitCount = commitCount;
    // The keys are cleared before the destination query is closed and set again only after it
    // reopened with the generator set in between.
    VxIWizardDlg1.DatasetKeys.clear();
    main_.IBQuery2.Close();
    SetGeneratorSetting();
    main_.IBQuery2.Open();
    VxIWizardDlg1.DatasetKeys = SelectedKeys();
    // The grid fetches the table anew after the run: the rows written meanwhile need not
    // be kept, whatever their number.
    main_.IBQuery2.KeepPostedRows = false;
    // The destructor restores KeepPostedRows on every way out, including an error from Execute or
    // FinishScript.
    struct KeepAgain {
        TIBQuery &query;
        ~KeepAgain() { query.KeepPostedRows = true; }
    } keepAgain{main_.IBQuery2};
    VxIWizardDlg1.Execute(this);
    // The script is written only after the wizard has run and filled it.
    if (ScriptMode())
        FinishScript();
}

void TConfigImportForm::FinishScript()
{
    const QString file = ui_->OutputFileEdit->text().trimmed();
    // A failed write stops here, so no document is opened.
    if (!WriteScript(Script, ui_->ckbGenCommit->isChecked(), toStd(file)))
        return;
    // The file is opened only when asked and when OpenDocument holds a function.
    if (ui_->ckbOpenOutput->isChecked() && OpenDocument)
        OpenDocument(file);
}
