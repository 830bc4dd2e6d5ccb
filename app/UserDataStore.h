#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

/** The user data of the shared state: the signed-in account, the remembered folder, the product's
    look settings and the last size of every editor, kept in one value tree of type "userData" and
    stored as a binary value-tree file ("Settings/user" in the data folder).

    The tree object lives as long as the store: loading and clearing change its content in place, so
    views that hold the tree and listen to it stay attached.

    The log-in, sign-up and user-info answers are merged in whole, but no property that looks like a
    password, token or session secret is ever taken in or written to the file.

    Message thread only (the tree has no lock).
*/
class UserDataStore
{
public:
    UserDataStore();

    /** The shared tree ("userData"). */
    juce::ValueTree getTree() const { return userData; }

    //==============================================================================
    /** Replaces the content by the file's tree; a missing, unreadable or foreign file leaves an empty
        tree (logged out), and a file that is there but could not be taken is renamed aside (name +
        ".unreadable"), so the next save does not write over it. A stored "directory" that still
        exists becomes the remembered folder. The product child gets "version". Returns true when
        the file was read. */
    bool load (const juce::File& file, const juce::String& productName, double version);

    /** Writes the tree (with "directory" set) to the file: to a temporary file first, which then
        replaces the old one, so a failed write leaves the previous file intact. */
    bool save (const juce::File& file);

    //==============================================================================
    /** "email", else the logged-out address. */
    juce::String getUserEmail (const juce::String& loggedOutEmail) const;
    /** "name", else "user_name", else empty. */
    juce::String getUserName() const;
    /** "id" as an integer; -1 when absent. */
    int getUserId() const;

    /** Takes in a web answer about the user: its properties overwrite the stored ones, and its
        children are merged into the stored children of the same type, in order (so the same answer
        merged twice leaves one copy). Anything that looks like a password or session secret is
        dropped, at every depth, and nothing is taken deeper than the file's reader reads back. */
    void merge (const juce::ValueTree& answer);

    /** Removes every property and child (log-out). */
    void clear();

    /** The child named after the legal form of the name, created (appended) when missing; an invalid
        tree when the name has no legal character. */
    juce::ValueTree getOrCreateChild (const juce::String& name);

    /** "width" and "height" of the named editor's child. */
    void saveEditorSize (const juce::String& name, juce::Rectangle<int> bounds);
    /** (0, 0, width, height) of the named editor's child, 0 for what is absent. */
    juce::Rectangle<int> loadEditorSize (const juce::String& name);

    /** The remembered folder; the desktop until one is stored. */
    juce::File getDirectory() const { return directory; }
    void setDirectory (const juce::File& folder) { directory = folder; }

    //==============================================================================
    /** The name with everything but A-Z, a-z, 0-9 and "_" removed. */
    static juce::String makeLegalName (const juce::String& name);

    /** True for property names that look like a password, token or session secret. */
    static bool isSecretKey (const juce::Identifier& name);

    static inline const juce::Identifier userDataType{"userData"};

private:
    juce::ValueTree userData{userDataType};
    juce::File directory;

    JUCE_DECLARE_NON_COPYABLE (UserDataStore)
};
