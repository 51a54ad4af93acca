#include "site/tds/TdsSession.h"

#include "data/QvErrors.h"
#include "data/SqlTokenizer.h"
#include "data/embedded/EmbeddedRoutines.h"
#include "data/embedded/SiteCatalog.h"
#include "data/embedded/SqliteSession.h"

namespace {

// Thrown when the client cancels the request being answered.
struct ECancelled {};

// SQL Server's number for an error raised without one of its own.
constexpr int GenericErrorNumber = 50000;
constexpr quint8 ErrorSeverity = 16;
const QString ReturnStatusName = QStringLiteral("RETURN_STATUS");

int ErrorNumber(const EQvError& error) {
    const auto* database = dynamic_cast<const EDatabaseError*>(&error);
    return database && database->NativeError() != 0 ? database->NativeError() : GenericErrorNumber;
}

quint16 SystemProcedureId(const QString& name) {
    static const std::pair<const char16_t*, quint16> procedures[] = {
        {u"sp_executesql", TdsProcedure::ExecuteSql},
        {u"sp_prepare", TdsProcedure::Prepare},
        {u"sp_execute", TdsProcedure::Execute},
        {u"sp_prepexec", TdsProcedure::PrepareExecute},
        {u"sp_unprepare", TdsProcedure::Unprepare}};
    const TSqlTokens tokens = TokenizeSql(name);
    const QString last = tokens.empty() || !tokens[0].IsName() ? name : ReadSqlName(tokens, 0).Parts.last();
    for (const auto& [procedure, id] : procedures) {
        if (last.compare(QStringView(procedure), Qt::CaseInsensitive) == 0)
            return id;
    }
    return 0;
}

// The procedure's name as the call escape writes it, each part bracketed; the group
// number (";1") left out.
QStringList ProcedureNameParts(const QString& name) {
    const TSqlTokens tokens = TokenizeSql(name);
    if (tokens.empty() || !tokens[0].IsName())
        throw EDatabaseError(QStringLiteral("Could not find stored procedure '%1'.").arg(name), 2812);
    return ReadSqlName(tokens, 0).Parts;
}

// The value of a system procedure's argument that the call must give.
QVariant Argument(const TTdsCall& call, int index) {
    if (index >= static_cast<int>(call.Parameters.size()))
        throw EDatabaseError(
            QStringLiteral("Procedure or function expects parameter number %1, which was not supplied.")
                .arg(index + 1),
            201);
    return call.Parameters[index].Value;
}

std::vector<QVariant> NextRow(ISqlResult& result) {
    std::vector<QVariant> values;
    if (!result.Next())
        return values;
    const int count = static_cast<int>(result.Columns().size());
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.push_back(result.Value(i));
    return values;
}

// For each parameter of procedure in its order, the index of the call's argument that gives it,
// or -1 for one left out, up to the last one given. Arguments go by position until the first
// named one; after it every one must be named, as on SQL Server.
std::vector<int> ArgumentOrder(const TEmbeddedProcedure& procedure, const TTdsCall& call) {
    std::vector<int> order;
    bool named = false;
    for (int index = 0; index < static_cast<int>(call.Parameters.size()); ++index) {
        const QString name = call.Parameters[index].Name;
        qsizetype at = static_cast<qsizetype>(order.size());
        if (!name.isEmpty()) {
            named = true;
            const auto& parameters = procedure.Parameters;
            const auto found =
                std::find_if(parameters.begin(), parameters.end(), [&](const QString& parameter) {
                    return parameter.compare(name.mid(1), Qt::CaseInsensitive) == 0;
                });
            at = found == parameters.end() ? -1 : found - parameters.begin();
            if (at < 0)
                throw EDatabaseError(
                    QStringLiteral("%1 is not a parameter for procedure %2.").arg(name, procedure.Name),
                    8145);
        } else if (named) {
            throw EDatabaseError(
                QStringLiteral(
                    "Must pass parameter number %1 and subsequent parameters as '@name = value'. After "
                    "the form '@name = value' has been used, all subsequent parameters must be "
                    "passed in the form '@name = value'.")
                    .arg(index + 1),
                119);
        } else if (at >= procedure.Parameters.size()) {
            throw EDatabaseError(QStringLiteral("Procedure or function %1 has too many arguments specified.")
                                     .arg(procedure.Name),
                                 8144);
        }
        if (at >= static_cast<qsizetype>(order.size()))
            order.resize(at + 1, -1);
        if (order[at] >= 0)
            throw EDatabaseError(QStringLiteral("Parameter '%1' was supplied multiple times.").arg(name),
                                 8143);
        order[at] = index;
    }
    return order;
}

qsizetype TextLength(const QVariant& value) {
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray().size() : value.toString().size();
}

}  // namespace

TTdsSession::TTdsSession(QString databaseFolder, TTdsResponse& response, TTdsCounters& counters,
                         std::function<void(const QString&)> trace)
    : FDatabaseFolder(std::move(databaseFolder)),
      FResponse(response),
      FCounters(counters),
      FTrace(std::move(trace)) {}

void TTdsSession::Use(const QString& database) {
    const QString name = TSiteCatalog::Scan(FDatabaseFolder).Database(database);
    if (name.isEmpty() || name.compare(u"tempdb", Qt::CaseInsensitive) == 0)
        throw EDatabaseError(
            QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                .arg(database),
            911);
    auto& session = FSessions[name.toUpper()];
    if (!session) {
        session = OpenEmbeddedSession(FDatabaseFolder, name);
        session->SetCancelCheck([this] { return FResponse.CancelRequested(); });
    }
    FResponse.DatabaseChanged(name, std::exchange(FDatabase, name));
}

bool TTdsSession::Guarded(TTdsDoneToken token, const std::function<void()>& work, const QString& procedure) {
    try {
        work();
        return true;
    } catch (const ECancelled&) {
    } catch (const ETdsProtocolError&) {
        throw;
    } catch (const EQvError& error) {
        // A statement stopped because the client cancelled or left fails: that is no error of its own.
        if (!FResponse.CancelRequested()) {
            FResponse.Error(ErrorNumber(error), ErrorSeverity, error.Message(), procedure);
            FResponse.Done(token, TdsDone::Error);
            return false;
        }
    }
    // The response ends where it is; End acknowledges the cancel.
    if (FTrace)
        FTrace(QStringLiteral("cancelled"));
    return false;
}

void TTdsSession::RunBatch(const QString& sql) {
    ++FCounters.Batches;
    if (FTrace)
        FTrace(QStringLiteral("batch: ") + WithoutLiterals(sql));
    Guarded(TTdsDoneToken::Done, [&] {
        const QStringList statements = SplitBatch(sql);
        TParams none;
        for (int i = 0; i < statements.size(); ++i)
            RunStatement(statements[i], none, TTdsDoneToken::Done, i + 1 < statements.size());
        if (statements.isEmpty())
            FResponse.Done(TTdsDoneToken::Done, TdsDone::Final);
    });
    FResponse.End();
}

void TTdsSession::RunStatement(const QString& statement, TParams& params, TTdsDoneToken token, bool more) {
    using TKind = TTdsSessionCommand::TKind;
    ++FCounters.Statements;
    const TTdsSessionCommand command = SessionCommand(statement);
    switch (command.Kind) {
        case TKind::None: {
            const std::unique_ptr<ISqlResult> result = Current().Execute(statement, params);
            return SendResult(*result, token, more);
        }
        case TKind::Use:
            Use(command.Database);
            break;
        case TKind::SetNoCount:
            FNoCount = command.On;
            break;
        case TKind::SetOption:
            break;
        case TKind::BeginTransaction:
            BeginTransaction();
            break;
        case TKind::Commit:
            EndTransaction(true);
            break;
        case TKind::Rollback:
            EndTransaction(false);
            break;
    }
    FResponse.Done(token, more ? TdsDone::More : TdsDone::Final);
}

void TTdsSession::SendResult(ISqlResult& result, TTdsDoneToken token, bool more) {
    const quint16 next = more ? TdsDone::More : TdsDone::Final;
    const std::vector<TColumnInfo>& columns = result.Columns();
    if (columns.empty()) {
        const qint64 rows = result.RowsAffected();
        const bool counted = rows >= 0 && !FNoCount;
        FResponse.Done(token, next | (counted ? TdsDone::Count : 0), counted ? rows : 0);
        return;
    }
    std::vector<QVariant> values = NextRow(result);
    std::vector<TTdsColumn> wire;
    for (size_t i = 0; i < columns.size(); ++i)
        wire.push_back(
            {columns[i].Name, TTdsType::ForColumn(columns[i], values.empty() ? QVariant() : values[i])});
    FResponse.ColumnMetadata(wire);
    quint64 rows = 0;
    for (; !values.empty(); values = NextRow(result), ++rows) {
        FResponse.Row(wire, values);
        if (FResponse.CancelRequested())
            throw ECancelled();
    }
    FResponse.Done(token, next | (FNoCount ? 0 : TdsDone::Count), FNoCount ? 0 : rows);
}

void TTdsSession::End() {
    FTransaction = nullptr;
    // The rollback of an open transaction must not stop for the client that has gone.
    for (auto& [name, session] : FSessions)
        session->SetCancelCheck({});
    FSessions.clear();
}

void TTdsSession::Cancelled() {
    if (FTrace)
        FTrace(QStringLiteral("cancelled after the answer"));
    FResponse.Done(TTdsDoneToken::Done, TdsDone::Attention);
    FResponse.End();
}

void TTdsSession::RunCalls(const std::vector<TTdsCall>& calls) {
    for (size_t i = 0; i < calls.size(); ++i) {
        ++FCounters.Calls;
        const bool more = i + 1 < calls.size();
        if (!Guarded(
                TTdsDoneToken::DoneProc, [&] { RunCall(calls[i], more); }, calls[i].Procedure))
            break;
    }
    FResponse.End();
}

void TTdsSession::RunCall(const TTdsCall& call, bool more) {
    const quint16 id = call.ProcedureId != 0 ? call.ProcedureId : SystemProcedureId(call.Procedure);
    if (FTrace)
        FTrace(QStringLiteral("call %1 with %2 parameters")
                   .arg(id != 0 ? QStringLiteral("#%1").arg(id) : call.Procedure)
                   .arg(call.Parameters.size()));
    TOutputs outputs;
    switch (id) {
        case 0:
            outputs = CallProcedure(call);
            break;
        case TdsProcedure::ExecuteSql: {
            const QString declarations =
                call.Parameters.size() > 1 ? Argument(call, 1).toString() : QString();
            const TPrepared statement{Argument(call, 0).toString(), ParseParameterDeclarations(declarations)};
            ExecutePrepared(statement, call, 2, outputs);
            break;
        }
        case TdsProcedure::Prepare:
            outputs.Values.emplace_back(0, Prepare(call, 1, 2));
            break;
        case TdsProcedure::PrepareExecute: {
            const int handle = Prepare(call, 1, 2);
            outputs.Values.emplace_back(0, handle);
            ExecutePrepared(FPrepared.at(handle), call, 3, outputs);
            break;
        }
        case TdsProcedure::Execute:
            ExecutePrepared(PreparedStatement(Argument(call, 0)), call, 1, outputs);
            break;
        case TdsProcedure::Unprepare:
            PreparedStatement(Argument(call, 0));
            FPrepared.erase(Argument(call, 0).toInt());
            break;
        default:
            throw EDatabaseError(QStringLiteral("The system procedure number %1 is not supported.").arg(id),
                                 2812);
    }
    FResponse.ReturnStatus(outputs.Status);
    for (const auto& [index, value] : outputs.Values) {
        const TTdsParameter& parameter = call.Parameters.at(index);
        FResponse.ReturnValue(static_cast<quint16>(index), parameter.Name,
                              parameter.Type.Widened(TextLength(value)), value);
    }
    FResponse.Done(TTdsDoneToken::DoneProc, more ? TdsDone::More : TdsDone::Final);
}

int TTdsSession::Prepare(const TTdsCall& call, int declarations, int statement) {
    ++FCounters.Prepares;
    if (FTrace)
        FTrace(QStringLiteral("prepare: %1: %2")
                   .arg(Argument(call, declarations).toString(),
                        WithoutLiterals(Argument(call, statement).toString())));
    const int handle = FNextHandle++;
    FPrepared[handle] = {Argument(call, statement).toString(),
                         ParseParameterDeclarations(Argument(call, declarations).toString())};
    return handle;
}

const TTdsSession::TPrepared& TTdsSession::PreparedStatement(const QVariant& handle) const {
    const auto prepared = FPrepared.find(handle.toInt());
    if (prepared == FPrepared.end())
        throw EDatabaseError(
            QStringLiteral("Could not find prepared statement with handle %1.").arg(handle.toInt()), 8179);
    return prepared->second;
}

// Arguments named like a declared parameter go to it; the others take the declared
// parameters in order.
void TTdsSession::ExecutePrepared(const TPrepared& prepared, const TTdsCall& call, int firstArgument,
                                  TOutputs& outputs) {
    const std::vector<TTdsParameterDeclaration>& declared = prepared.Parameters;
    std::vector<int> argumentOf(declared.size(), -1);
    size_t position = 0;
    for (int index = firstArgument; index < static_cast<int>(call.Parameters.size()); ++index) {
        const QString name = call.Parameters[index].Name.mid(1);
        size_t target = position;
        for (size_t d = 0; !name.isEmpty() && d < declared.size(); ++d) {
            if (declared[d].Name.compare(name, Qt::CaseInsensitive) == 0)
                target = d;
        }
        if (target == position)
            ++position;
        if (target < declared.size())
            argumentOf[target] = index;
    }

    TParams params;
    QStringList names;
    for (size_t d = 0; d < declared.size(); ++d) {
        const TTdsParameter* argument = argumentOf[d] >= 0 ? &call.Parameters[argumentOf[d]] : nullptr;
        params.Add(declared[d].Name, argument ? argument->Value : QVariant(),
                   argument ? argument->Type.FieldType() : TFieldType::Unknown,
                   declared[d].Output ? TParamDirection::InputOutput : TParamDirection::Input);
        names.append(declared[d].Name);
    }
    for (const QString& statement : SplitBatch(WithNamedParameters(prepared.Sql, names)))
        RunStatement(statement, params, TTdsDoneToken::DoneInProc, true);
    for (size_t d = 0; d < declared.size(); ++d) {
        if (declared[d].Output && argumentOf[d] >= 0)
            outputs.Values.emplace_back(argumentOf[d], params[int(d)].Value);
    }
}

// A procedure of the records system, through the embedded backend's call escape.
TTdsSession::TOutputs TTdsSession::CallProcedure(const TTdsCall& call) {
    QStringList parts = ProcedureNameParts(call.Procedure);
    const TEmbeddedProcedure* procedure = TEmbeddedRoutines::FindProcedure(parts.last());
    // The call's parameter for each of the procedure's, in the procedure's order; -1 where
    // the call leaves one out, which then takes its default, NULL.
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(call.Parameters.size()); ++i)
        order.push_back(i);
    if (procedure)
        order = ArgumentOrder(*procedure, call);
    TParams params;
    params.Add(ReturnStatusName, {}, TFieldType::Integer, TParamDirection::Result);
    QStringList arguments;
    for (const int index : order) {
        const QString name =
            index >= 0 ? QStringLiteral("P%1").arg(index) : QStringLiteral("Default%1").arg(arguments.size());
        if (index < 0) {
            params.Add(name, QVariant());
        } else {
            const TTdsParameter& parameter = call.Parameters[index];
            params.Add(name, parameter.Value, parameter.Type.FieldType(),
                       parameter.Output ? TParamDirection::InputOutput : TParamDirection::Input);
        }
        arguments.append(u':' + name);
    }
    for (QString& part : parts)
        part = QuotedName(part);
    const QString sql = QStringLiteral("{:%1 = CALL %2 (%3)}")
                            .arg(ReturnStatusName, parts.join(u'.'), arguments.join(QStringLiteral(", ")));
    ++FCounters.Statements;
    const std::unique_ptr<ISqlResult> result = Current().Execute(sql, params);
    if (!result->Columns().empty())
        SendResult(*result, TTdsDoneToken::DoneInProc, true);

    TOutputs outputs;
    outputs.Status = params.ParamByName(ReturnStatusName).Value.toInt();
    for (int index = 0; index < static_cast<int>(call.Parameters.size()); ++index) {
        if (call.Parameters[index].Output)
            outputs.Values.emplace_back(index, params.ParamByName(QStringLiteral("P%1").arg(index)).Value);
    }
    return outputs;
}

void TTdsSession::RunTransactionRequest(const TTdsTransactionRequest& request) {
    using TKind = TTdsTransactionRequest::TKind;
    if (FTrace) {
        static const char* const kinds[] = {"begin", "commit", "rollback", "other"};
        FTrace(QStringLiteral("transaction: %1%2")
                   .arg(QLatin1String(kinds[static_cast<int>(request.Kind)]),
                        request.BeginNext ? QStringLiteral(" and begin") : QString()));
    }
    Guarded(TTdsDoneToken::Done, [&] {
        switch (request.Kind) {
            case TKind::Begin:
                BeginTransaction();
                break;
            case TKind::Commit:
            case TKind::Rollback:
                EndTransaction(request.Kind == TKind::Commit);
                if (request.BeginNext)
                    BeginTransaction();
                break;
            case TKind::Other:
                throw EDatabaseError(QStringLiteral("This transaction request is not supported."));
        }
        FResponse.Done(TTdsDoneToken::Done, TdsDone::Final);
    });
    FResponse.End();
}

void TTdsSession::BeginTransaction() {
    if (FTransaction)
        throw EDatabaseError(QStringLiteral("A transaction is already open on this connection."));
    Current().StartTransaction();
    FTransaction = &Current();
    FResponse.TransactionBegun(++FTransactionId);
}

void TTdsSession::EndTransaction(bool commit) {
    if (!FTransaction)
        throw EDatabaseError(
            QStringLiteral("The %1 TRANSACTION request has no corresponding BEGIN TRANSACTION.")
                .arg(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")),
            commit ? 3902 : 3903);
    commit ? FTransaction->Commit() : FTransaction->Rollback();
    FTransaction = nullptr;
    FResponse.TransactionEnded(commit, FTransactionId);
}
