#include "data/embedded/EmbeddedRoutines.h"

namespace {

std::vector<TEmbeddedProcedure>& Procedures() {
    static std::vector<TEmbeddedProcedure> procedures;
    return procedures;
}

std::vector<TEmbeddedFunction>& FunctionList() {
    static std::vector<TEmbeddedFunction> functions;
    return functions;
}

template <typename TRoutine>
void AddOrReplace(std::vector<TRoutine>& routines, TRoutine routine) {
    for (TRoutine& existing : routines) {
        if (existing.Name.compare(routine.Name, Qt::CaseInsensitive) == 0) {
            existing = std::move(routine);
            return;
        }
    }
    routines.push_back(std::move(routine));
}

template <typename TRoutine>
const TRoutine* Find(const std::vector<TRoutine>& routines, const QString& name) {
    for (const TRoutine& routine : routines) {
        if (routine.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &routine;
    }
    return nullptr;
}

}  // namespace

QVariant TEmbeddedDatabase::QueryValue(const QString& sqliteSql, const QVariantList& values) {
    const auto result = Query(sqliteSql, values);
    return !result->Columns().empty() && result->Next() ? result->Value(0) : QVariant();
}

void TEmbeddedRoutines::RegisterProcedure(TEmbeddedProcedure procedure) {
    AddOrReplace(Procedures(), std::move(procedure));
}

void TEmbeddedRoutines::RegisterFunction(TEmbeddedFunction function) {
    AddOrReplace(FunctionList(), std::move(function));
}

const TEmbeddedProcedure* TEmbeddedRoutines::FindProcedure(const QString& name) {
    return Find(Procedures(), name);
}

const TEmbeddedFunction* TEmbeddedRoutines::FindFunction(const QString& name) {
    return Find(FunctionList(), name);
}

const std::vector<TEmbeddedFunction>& TEmbeddedRoutines::Functions() {
    return FunctionList();
}
