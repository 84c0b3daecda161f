/*
 * Turns what a RowReader learned into a conversion's messages: warnings and failures go to
 * standard error under IN's name, notes go back to the caller as strings, and a failed reading
 * also gets its exit status here.
 */
#include "commands/ReaderReport.h"

#include "commands/ConvertSteps.h"
#include "process/ExitStatus.h"
#include "process/Interrupt.h"
#include "process/Report.h"

void tellReaderWarnings(const ConvertRequest& request, const RowReader& reader) {
    for (const std::string& warning : reader.warnings()) {
        fileError(request.in, warning);
    }
}

int tellReadingFailed(const ConvertRequest& request, const RowReader& reader, const std::string& error) {
    tellReaderWarnings(request, reader);
    // Asked before `error` is used, since a reader stopped by an interrupt reports a failure too.
    if (interruptRequested()) {
        tellInterrupted(request.in, "reading cancelled");
        return interruptedStatus();
    }
    fileError(request.in, error);
    return exitFailed;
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
