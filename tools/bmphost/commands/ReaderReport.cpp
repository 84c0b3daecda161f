#include "commands/ReaderReport.h"

#include "commands/ConvertSteps.h"
#include "process/Report.h"

void tellReaderWarnings(const ConvertRequest& request, const RowReader& reader) {
    for (const std::string& warning : reader.warnings()) {
        fileError(request.in, warning);
    }
}

std::vector<std::string> readerNotes(const ConvertRequest& request, const RowReader& reader) {
    std::vector<std::string> notes;
    if (reader.composited()) {
        notes.push_back(compositedNote(request));
    }
    for (const std::string& note : readNotes(reader.facts())) {
        notes.push_back(note);
    }
    return notes;
}

bool keepsResolution(const ConvertRequest& request, const RowReader& reader) {
    return reader.facts().resolution || isPnmKind(request.inKind);
}
