#pragma once

// AppearanceDictionary: the normal (N), rollover (R) and down (D) appearances of an annotation,
// each a map from appearance state name to the element that places the appearance form. The empty
// state name stands for a form given directly as the value of N, R or D. Owned by its annotation;
// the elements are shared with whoever built them (the built-in forms, the widget builders).
#include <map>
#include <memory>
#include <set>

#include "engine/objects/base/AString.h"

namespace Zelk {

class Document;
class PDFObject;
class PDFObjectDictionary;
class RasterImage;

class AppearanceDictionary
{
public:
    using StateMap = std::map<CAString, std::shared_ptr<RasterImage>>;

    // The element stored under the state name; else the form given directly (the empty name) when
    // that is the map's only entry, whatever the state; null when absent.
    std::shared_ptr<RasterImage> GetNormal(const CAString& state) const { return Find(m_normal, state); }
    std::shared_ptr<RasterImage> GetRollover(const CAString& state) const { return Find(m_rollover, state); }
    std::shared_ptr<RasterImage> GetDown(const CAString& state) const { return Find(m_down, state); }
    // Inserts or replaces the entry.
    void SetNormal(const CAString& state, std::shared_ptr<RasterImage> element);
    void SetRollover(const CAString& state, std::shared_ptr<RasterImage> element);
    void SetDown(const CAString& state, std::shared_ptr<RasterImage> element);
    // The same under the empty state name.
    std::shared_ptr<RasterImage> GetDefaultNormal() const { return GetNormal(CAString()); }
    void SetDefaultNormal(std::shared_ptr<RasterImage> element);
    void SetDefaultDown(std::shared_ptr<RasterImage> element);

    void Clear();
    // Every state name of N, R and D together.
    std::set<CAString> GetStateNames() const;
    const StateMap& GetNormalMap() const { return m_normal; }
    const StateMap& GetRolloverMap() const { return m_rollover; }
    const StateMap& GetDownMap() const { return m_down; }

    // Reads an AP value (a reference is loaded first): for each of N, R and D, a state
    // sub-dictionary puts one element per entry that refers to a stream (other entries are
    // skipped), a stream puts one element under the empty name. Entries replace those of the same
    // name; the maps are not emptied first. False for a value that is no dictionary. Errors of
    // reading the streams pass to the caller.
    bool Load(const PDFObject& value, Document& document);
    // A new AP dictionary: a map of one element made without a name writes the form's reference
    // directly, any other map a sub-dictionary of its states; empty maps write nothing. Each form
    // is saved into the document's file and registered in its resource cache.
    std::unique_ptr<PDFObjectDictionary> Save(Document& document) const;

private:
    static std::shared_ptr<RasterImage> Find(const StateMap& map, const CAString& state);

    StateMap m_normal;
    StateMap m_rollover;
    StateMap m_down;
};

} // namespace Zelk
