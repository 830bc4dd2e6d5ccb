#include "online/JsonToJuceReader.h"

bool JsonToJuceReader::parseToValueTree (const juce::String& jsonText, juce::ValueTree& tree)
{
    lastError.clear();

    if (nestsDeeperThan (jsonText, maximumDepth))
    {
        lastError = "JSON nests deeper than " + juce::String (maximumDepth) + " levels";
        return false;
    }

    juce::var value;
    auto result = juce::JSON::parse (jsonText, value);

    if (result.failed())
    {
        lastError = result.getErrorMessage();
        return false;
    }

    parsed = value;
    convertObject (parsed, tree);
    return true;
}

bool JsonToJuceReader::convertObject (const juce::var& value, juce::ValueTree& tree)
{
    if (value.isArray())
    {
        convertArray (value, tree);
        return true;
    }

    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return false;

    const auto& members = object->getProperties();

    for (int i = members.size(); --i >= 0;)
    {
        auto name = members.getName (i);
        const auto& member = members.getValueAt (i);

        // A member with an empty name cannot name a property or a child.
        if (name.isNull())
            continue;

        if (member.isArray() || member.getDynamicObject() != nullptr)
        {
            juce::ValueTree child (name);
            tree.appendChild (child, nullptr);
            convertObject (member, child);
        }
        else
        {
            tree.setProperty (name, member, nullptr);
        }
    }

    return true;
}

void JsonToJuceReader::convertArray (const juce::var& array, juce::ValueTree& tree)
{
    const auto* elements = array.getArray();
    if (elements == nullptr)
        return;

    for (int i = 0; i < elements->size(); ++i)
    {
        const auto& element = elements->getReference (i);

        if (element.isArray() || element.getDynamicObject() != nullptr)
        {
            juce::ValueTree child ("object");
            tree.appendChild (child, nullptr);
            convertObject (element, child);
        }
        else
        {
            tree.setProperty (juce::Identifier (juce::String (i)), element.toString(), nullptr);
        }
    }
}

bool JsonToJuceReader::nestsDeeperThan (const juce::String& jsonText, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;

    for (auto p = jsonText.getCharPointer(); !p.isEmpty(); ++p)
    {
        auto c = *p;

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > limit)
                return true;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }

    return false;
}
