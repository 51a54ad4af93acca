#pragma once
// zudaruvu-merge: the merge engine without a window, for administrators and for
// measurement. Run from a site folder as the desktop program is; logs in through the
// access module and refuses to work without the merge right.
//
//   zudaruvu-merge [--user NAME] [--password-fd N | --password-file PATH] groups --type TYPE
//   zudaruvu-merge [--user NAME] [...] merge --type TYPE --main NUMBER NUMBER...
//   zudaruvu-merge [--user NAME] [...] auto --type TYPE
//   zudaruvu-merge [--user NAME] [...] candidates --type TYPE [--threshold P] [--groups | --model | --explain
//   A B]
//
// TYPE is a record type's caption: Names, Businesses, Vehicles or Vessels. Exit status 0
// when everything merged, 1 when errors were collected, 2 when the tool could not run.
// Interrupted (Ctrl+C, SIGTERM) while it merges, the tool stops once the group in progress
// is merged, as Stop Merge does; a second signal ends it at once.

#include "data/PasswordSource.h"
#include "match/CandidateFinder.h"

#include <QStringList>

#include <functional>
#include <optional>

class TMerge;

class TMergeTool {
public:
    enum TExitStatus { Success = 0, ErrorsCollected = 1, CouldNotRun = 2 };

    explicit TMergeTool(QStringList arguments);
    int Run();

private:
    struct TCommand {
        QString UserName;
        QString Name;
        QString Type;
        QStringList Numbers;  // merge: the main record first; candidates --explain: the pair
        double Threshold = TCandidateOptions().Threshold;
        bool Groups = false;
        bool Model = false;
        TPasswordSource Passwords;
    };

    // Nothing when the arguments are not a command of the tool.
    static std::optional<TCommand> Parse(QStringList arguments, QString& problem);
    int Execute(TCommand command);
    int ListGroups(TMerge& merge);
    int MergeSelection(TMerge& merge, const QStringList& numbers);
    int AutoMerge(TMerge& merge);
    int ListCandidates(TMerge& merge, const TCommand& command);
    // Runs a merge, reporting the errors it collected or met.
    int RunMerge(TMerge& merge, const std::function<void()>& run);

    QStringList FArguments;
    bool FUnexpectedError = false;
};
