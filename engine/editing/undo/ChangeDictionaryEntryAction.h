#pragma once

// ChangeDictionaryEntryAction: switches one key of a dictionary between two values, either of
// which may be no value (the key absent). Do and Undo are the same exchange: the value held by
// the action goes into the dictionary and the value found there is held instead, so repeating
// the call toggles. The action owns the value it holds and shares the dictionary.
#include <memory>

#include "engine/editing/undo/RollableAction.h"
#include "engine/objects/base/AString.h"

namespace Zelk {

class PDFObject;
class PDFObjectDictionary;

class ChangeDictionaryEntryAction : public RollableAction
{
public:
    // The value to put under the key on the next Do; null removes the key.
    ChangeDictionaryEntryAction(std::shared_ptr<PDFObjectDictionary> dictionary, const CAString& key,
                                std::unique_ptr<PDFObject> value);
    ~ChangeDictionaryEntryAction() override;

    void Do(Document* document) override;
    void Undo(Document* document) override;

    // The value the next exchange puts into the dictionary, borrowed; null for none.
    const PDFObject* GetHeldValue() const { return m_value.get(); }

private:
    void Exchange();

    std::shared_ptr<PDFObjectDictionary> m_dictionary;
    CAString m_key;
    std::unique_ptr<PDFObject> m_value;
};

} // namespace Zelk
