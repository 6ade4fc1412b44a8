/*
 * Fills a row's four labels with the values of whichever list the row is built for, through one
 * setter per list; the strings are written unchanged.
 */
#include "promo/GenericDataHolder.h"

#include "platform/ui/Text.h"

namespace {
void Put(const platform::Handle<platform::Text>& label, const std::string& text) {
    if (label) label->text = text;
}
} // namespace

void GenericDataHolder::SetValues(const std::string& Id, const std::string& name_, const std::string& today,
                                  const std::string& total) {
    Put(id, Id);
    Put(name, name_);
    Put(todayB, today);
    Put(totalB, total);
}

// A ranking row has no value for the name label, so that label keeps its template text.
void GenericDataHolder::SetRankValues(const std::string& Rank, const std::string& gameid, const std::string& prize) {
    Put(id, Rank);
    Put(todayB, gameid);
    Put(totalB, prize);
}

// The amount goes into the name label, and totalB is left untouched.
void GenericDataHolder::SetValueForWeeklyorMonthly(const std::string& id_, const std::string& amount,
                                                   const std::string& date) {
    Put(id, id_);
    Put(name, amount);
    Put(todayB, date);
}

// Here name carries the date, todayB the bonus and totalB the type.
void GenericDataHolder::SetValuesForAllRecords(const std::string& fromuser, const std::string& date,
                                               const std::string& bouns, const std::string& type) {
    Put(id, fromuser);
    Put(name, date);
    Put(todayB, bouns);
    Put(totalB, type);
}
