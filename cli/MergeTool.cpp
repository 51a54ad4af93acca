#include "cli/MergeTool.h"

#include "data/QvErrors.h"
#include "data/TerminalLoginUI.h"
#include "data/dmAccess.h"
#include "data/dmSharedINI.h"
#include "merge/Merge.h"
#include "merge/MergeErrors.h"
#include "recordtypes/RecordTypes.h"

#include <QTextStream>

#include <csignal>

namespace {

const QString Usage = QStringLiteral(
    "Usage:\n"
    "  zudaruvu-merge [--user NAME] [--password-fd N | --password-file PATH] groups --type TYPE\n"
    "  zudaruvu-merge [--user NAME] [...] merge --type TYPE --main NUMBER NUMBER...\n"
    "  zudaruvu-merge [--user NAME] [...] auto --type TYPE\n"
    "  zudaruvu-merge [--user NAME] [...] candidates --type TYPE [--threshold P]\n"
    "                 [--groups | --model | --explain NUMBER NUMBER]\n"
    "\n"
    "TYPE is one of: %1.\n"
    "candidates lists the pairs of records that are probably the same, best first, each with\n"
    "the chance that it is (from 0 to 1, at least P, %2 by default); --groups lists the groups\n"
    "they join, --model the weights learnt from the site's records, --explain the part of\n"
    "each field in the score of two records.\n"
    "Run it in a site folder (or below a Quorvane.App folder), as the desktop program.\n"
    "Without --user the operating-system account logs in where the site allows it. The\n"
    "password is read from the open file descriptor N, from the file PATH (which only its\n"
    "owner may read), from ZUDARUVU_PASSWORD (the least safe way) or from the terminal.\n");

const QString LoginCaption = QStringLiteral("ZUD ARUVU UTILITY");
const QString NoRights =
    QStringLiteral("Insufficient Rights to Access this Module... Contact your System Administrator.");

QTextStream& Out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& Err() {
    static QTextStream stream(stderr);
    return stream;
}

// While it lives, an interrupt or a request to end marks the tool as asked to stop; the
// signal's own action returns at once, so that a second one ends the tool.
class TStopRequests {
public:
    TStopRequests() {
        struct sigaction action {};
        action.sa_handler = [](int) { FRequested = 1; };
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &FInterrupt);
        sigaction(SIGTERM, &action, &FTerminate);
    }
    ~TStopRequests() {
        sigaction(SIGINT, &FInterrupt, nullptr);
        sigaction(SIGTERM, &FTerminate, nullptr);
    }
    TStopRequests(const TStopRequests&) = delete;
    TStopRequests& operator=(const TStopRequests&) = delete;

    static bool Made() { return FRequested != 0; }

private:
    static inline volatile std::sig_atomic_t FRequested = 0;
    struct sigaction FInterrupt {};
    struct sigaction FTerminate {};
};

}  // namespace

TMergeTool::TMergeTool(QStringList arguments) : FArguments(std::move(arguments)) {}

int TMergeTool::Run() {
    QString problem;
    std::optional<TCommand> command = Parse(FArguments.mid(1), problem);
    if (!command) {
        Err() << problem << "\n\n"
              << Usage.arg(RecordTypeCaptions().join(QStringLiteral(", "))).arg(TCandidateOptions().Threshold)
              << Qt::flush;
        return CouldNotRun;
    }
    try {
        return Execute(std::move(*command));
    } catch (...) {
        Err() << ErrorMessage(std::current_exception()) << Qt::endl;
        return CouldNotRun;
    }
}

std::optional<TMergeTool::TCommand> TMergeTool::Parse(QStringList arguments, QString& problem) {
    TCommand command;
    try {
        command.Passwords = TPasswordSource::TakeFrom(arguments);
    } catch (const EPasswordOptionError& error) {
        problem = error.Message();
        return std::nullopt;
    }
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == u"--user" || argument == u"--type") {
            // An empty user name would log in the operating-system account where the site allows it.
            if (!hasValue || arguments[i + 1].trimmed().isEmpty()) {
                problem = argument + QStringLiteral(" needs a value.");
                return std::nullopt;
            }
            (argument == u"--user" ? command.UserName : command.Type) = arguments[++i];
        } else if (argument == u"--main") {
            command.Numbers = arguments.mid(i + 1);
            break;
        } else if (argument == u"--threshold") {
            bool valid = false;
            command.Threshold = hasValue ? arguments[++i].toDouble(&valid) : 0;
            if (!valid || command.Threshold < 0 || command.Threshold > 1) {
                problem = QStringLiteral("--threshold needs a number from 0 to 1.");
                return std::nullopt;
            }
        } else if (argument == u"--groups" || argument == u"--model") {
            (argument == u"--groups" ? command.Groups : command.Model) = true;
        } else if (argument == u"--explain") {
            if (i + 2 >= arguments.size()) {
                problem = QStringLiteral("--explain needs the numbers of two records.");
                return std::nullopt;
            }
            command.Numbers = arguments.mid(i + 1, 2);
            i += 2;
        } else if (command.Name.isEmpty() && !argument.startsWith(u'-')) {
            command.Name = argument;
        } else {
            problem = QStringLiteral("Unknown argument: ") + argument;
            return std::nullopt;
        }
    }
    static const QStringList commands = {QStringLiteral("groups"), QStringLiteral("merge"),
                                         QStringLiteral("auto"), QStringLiteral("candidates")};
    if (!commands.contains(command.Name)) {
        problem = command.Name.isEmpty() ? QStringLiteral("No command given.")
                                         : QStringLiteral("Unknown command: ") + command.Name;
        return std::nullopt;
    }
    if (!RecordTypeCaptions().contains(command.Type)) {
        problem = command.Type.isEmpty() ? QStringLiteral("No --type given.")
                                         : QStringLiteral("Unknown record type: ") + command.Type;
        return std::nullopt;
    }
    const bool candidates = command.Name == u"candidates";
    if (!candidates &&
        (command.Groups || command.Model || command.Threshold != TCandidateOptions().Threshold)) {
        problem =
            QStringLiteral("--threshold, --groups, --model and --explain belong to the candidates command.");
        return std::nullopt;
    }
    if (candidates) {
        if (int(command.Groups) + int(command.Model) + int(!command.Numbers.isEmpty()) > 1) {
            problem = QStringLiteral("Give one of --groups, --model and --explain.");
            return std::nullopt;
        }
        return command;
    }
    if ((command.Name == u"merge") != !command.Numbers.isEmpty()) {
        problem = command.Name == u"merge"
                      ? QStringLiteral("merge needs --main with the main record and its duplicates.")
                      : QStringLiteral("--main belongs to the merge command.");
        return std::nullopt;
    }
    // A number given twice is one record: the main record alone leaves nothing to merge.
    QStringList distinct;
    for (const QString& number : std::as_const(command.Numbers)) {
        if (!distinct.contains(number, Qt::CaseInsensitive))
            distinct.append(number);
    }
    command.Numbers = distinct;
    if (command.Name == u"merge" && command.Numbers.size() < 2) {
        problem = QStringLiteral("merge needs the main record and at least one duplicate.");
        return std::nullopt;
    }
    return command;
}

int TMergeTool::Execute(TCommand command) {
    TTerminalLoginUI ui(std::move(command.Passwords));
    TdtmAccess access(ui);
    if (!command.UserName.isEmpty()) {
        ui.SetUserName(command.UserName.toUpper());
        access.SetUseWindowsAuthentication(false);
    }
    const QString userName = access.Login(LoginCaption, true);
    if (userName.isEmpty()) {
        Err() << "Login failed." << Qt::endl;
        return CouldNotRun;
    }
    if (access.GetAccessLevel(userName, QStringLiteral("VAZ"), QStringLiteral("ZUDARUVU"),
                              QStringLiteral("MERGE")) != u"FA") {
        Err() << NoRights << Qt::endl;
        return CouldNotRun;
    }

    TdtmSharedINI sharedSettings(ui);
    std::unique_ptr<TMerge> merge = CreateRecordTypeMerge(
        command.Type, [&](const QString& group, const QString& id, const QString& defaultValue) {
            return sharedSettings.GetStringValue(group, id, defaultValue);
        });
    merge->UserName = userName;
    merge->OnProgress = [](int position, int maximum, const QString& caption) {
        Err() << QStringLiteral("%1% %2").arg(maximum > 0 ? 100 * position / maximum : 0, 3).arg(caption)
              << Qt::endl;
    };
    merge->Hooks.HandleException = [this](std::exception_ptr error) {
        FUnexpectedError = true;
        TMergeHooks::WriteErrorToStdErr(error);
    };
    if (command.Name == u"candidates")
        return ListCandidates(*merge, command);
    merge->LoadMergeTables();

    if (command.Name == u"groups")
        return ListGroups(*merge);
    if (command.Name == u"merge")
        return MergeSelection(*merge, command.Numbers);
    return AutoMerge(*merge);
}

int TMergeTool::ListGroups(TMerge& merge) {
    merge.FindGroupsOfDuplicates(true);
    const auto& groups = *merge.MergeData().Groups();
    for (int i = 0; i < groups.GetCount(); ++i)
        Out() << groups.GetItem(i).join(u'\t') << '\n';
    Out().flush();
    Err() << groups.GetCount() << " groups of duplicates." << Qt::endl;
    return Success;
}

// Selects the records and marks the main one, as the user does in the desktop program.
int TMergeTool::MergeSelection(TMerge& merge, const QStringList& numbers) {
    TMergeData& data = merge.MergeData();
    data.AddGroup(numbers);
    merge.ShowGroup(0);
    data.AddAllToSelection();
    TDataSet& selection = data.SelectionDataSet();
    for (const QString& number : numbers) {
        if (!selection.Locate(data.DatabaseFieldName(), number, {.CaseInsensitive = true})) {
            Err() << "Record not found: " << number << Qt::endl;
            return CouldNotRun;
        }
    }
    selection.Locate(data.DatabaseFieldName(), numbers.first(), {.CaseInsensitive = true});
    selection.Edit();
    selection.FieldByName(data.MainColumnName()).SetValue(true);
    data.UpdateMainRecord();
    data.ClearGroups();
    return RunMerge(merge, [&] {
        merge.LoadMerge();
        merge.PerformMerge();
    });
}

int TMergeTool::ListCandidates(TMerge& merge, const TCommand& command) {
    TCandidateOptions options;
    options.Threshold = command.Threshold;
    options.Progress = [](const QString& caption, qint64 done) {
        Err() << caption << ": " << done << Qt::endl;
    };
    const TCandidateFinder finder(merge.MergeData().dbMerge().Session(), *MatchSchemaOf(command.Type),
                                  options);
    const TCandidateStatistics& statistics = finder.Statistics();
    Err() << statistics.Records << " records, " << statistics.ComparedPairs << " pairs compared in "
          << statistics.Blocks << " blocks." << Qt::endl;
    if (statistics.OversizedBlocks > 0)
        Err() << statistics.OversizedBlocks << " blocks of more than " << options.MaxBlockSize
              << " records were not compared." << Qt::endl;
    const auto score = [](double value) { return QString::number(value, 'f', 4); };
    if (command.Model) {
        Out() << finder.Model().Description();
    } else if (!command.Numbers.isEmpty()) {
        const TPairExplanation explanation = finder.Explain(command.Numbers[0], command.Numbers[1]);
        Out() << "field\t" << explanation.First << '\t' << explanation.Second << "\tlevel\tweight\n";
        for (const TFieldContribution& field : explanation.Fields) {
            Out() << field.Field << '\t' << field.First << '\t' << field.Second << '\t'
                  << (field.Level.isEmpty() ? QStringLiteral("missing") : field.Level) << '\t'
                  << QString::number(field.Weight, 'f', 2) << '\n';
        }
        Out() << "prior\t\t\t\t" << QString::number(explanation.PriorWeight, 'f', 2) << '\n'
              << "evidence\t\t\t\t" << QString::number(explanation.Evidence, 'f', 2) << '\n'
              << "score\t\t\t\t" << score(explanation.Score) << '\n'
              << "names swapped\t\t\t\t" << (explanation.Swapped ? "yes" : "no") << '\n'
              << "shared keys\t\t\t\t"
              << (explanation.SharedKeys.isEmpty() ? QStringLiteral("none: the pair is never compared")
                                                   : explanation.SharedKeys.join(QStringLiteral(", ")))
              << '\n';
    } else if (command.Groups) {
        const auto groups = finder.Groups();
        for (const TCandidateGroup& group : groups)
            Out() << group.Numbers.join(u'\t') << '\t' << score(group.Score) << '\n';
        Err() << groups.size() << " groups of candidates." << Qt::endl;
    } else {
        for (const TCandidatePair& pair : finder.Pairs())
            Out() << pair.First << '\t' << pair.Second << '\t' << score(pair.Score) << '\n';
        Err() << finder.Pairs().size() << " candidate pairs." << Qt::endl;
    }
    Out().flush();
    return Success;
}

int TMergeTool::AutoMerge(TMerge& merge) {
    return RunMerge(merge, [&] { merge.PerformAutoMerge(true); });
}

int TMergeTool::RunMerge(TMerge& merge, const std::function<void()>& run) {
    const TStopRequests stop;
    // Between groups, where the desktop program's Stop Merge arrives.
    merge.Hooks.ProcessMessages = [&merge] {
        if (TStopRequests::Made())
            merge.Canceled = true;
    };
    try {
        run();
    } catch (const EMNIMergeError& collected) {
        Err() << collected.Message() << Qt::endl;
        return ErrorsCollected;
    }
    return FUnexpectedError ? ErrorsCollected : Success;
}
