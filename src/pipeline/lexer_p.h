// SPDX-License-Identifier: MIT
#ifndef TORVO_LEXER_P_H
#define TORVO_LEXER_P_H

#include <torvo/token.h>
#include <torvo/tokenizer.h>

#include <QtCore/qlist.h>
#include <QtCore/qstring.h>

namespace Torvo {

/*
 * Cuts template text into tokens: runs of text, variables {{ ... }} and block
 * tags {% ... %}; comments {# ... #} are recognised and dropped. A state
 * machine reads the text one UTF-16 unit at a time and calls the operations
 * below, which mark positions and cut tokens. Lexing never fails: text that
 * does not form a complete construct on one line is plain text.
 */
class Lexer
{
public:
    enum TrimMode {
        NoSmartTrim, ///< every character of the text is kept
        SmartTrim,   ///< drops the line break and indentation in front of a
                     ///< construct that stands alone on its line
        TrimBlocks   ///< drops the whole line of a block tag or a comment that
                     ///< stands alone on it, indentation and line break included
    };

    /*
     * How the machine learns which units each state ignores: as it meets
     * them, or all ASCII units at once when a state is first entered, which
     * lets long runs of ignored units be passed over several at a time. The
     * tokens are the same either way; the default decides by the length of
     * the text.
     */
    enum class Answers { ByLength, AsNeeded, AllAtOnce };

    explicit Lexer(const QString &templateString);

    /// The mode that cuts tokens as the engine's trimming asks.
    [[nodiscard]] static TrimMode trimMode(Trimming trimming);

    void setAnswers(Answers answers) { m_answers = answers; }

    /*
     * Plain mode, the default, has a direct scan of its own that cuts the
     * same tokens as the machine with the same operations, several units at
     * a time; without it plain text goes through the machine as the
     * trimming modes do. On by default.
     */
    void setDirectScan(bool enabled) { m_directScan = enabled; }

    /*
     * Text tokens whose content reads the template text in place
     * (QString::fromRawData) instead of a copy of their own: for a caller
     * that keeps the text alive, unchanged, as long as any of these strings
     * and their copies. A template keeps its text for its text nodes. Off by
     * default.
     */
    void setTextAsViews(bool enabled) { m_textAsViews = enabled; }

    /// The tokens of the text in text order. Every call starts afresh.
    [[nodiscard]] QList<Token> tokenize(TrimMode mode);

    // The operations the machine's actions run, at the unit being processed.

    /// Forgets the construct and the newline marked last.
    void clearMarkers();
    /// The unit is the second of an opening delimiter.
    void markStartSyntax();
    /// The unit is the closing } of a construct.
    void markEndSyntax();
    /// The unit is a newline: counts the line.
    void markNewline();
    /// Cuts the text up to here, and a closed construct not yet cut.
    void finalizeToken();
    /*
     * Cuts the closed construct and the text in front of it; when the
     * construct stands alone on its line, the text ends before that line.
     */
    void finalizeTokenWithTrimmedWhitespace();
    /*
     * At the line feed that ends the line of a closed construct: when the
     * construct is a tag or a comment alone on its line, apart from spaces
     * and tabs, cuts it and drops the whole line, line feed included;
     * otherwise cuts it as finalizeToken() does.
     */
    void finalizeLineOfBlock();
    /// The same at the end of the text, where the line has no line feed.
    void finalizeLastLineOfBlock();
    /// Cuts the closed construct, then the text after it up to here.
    void finalizeTokenAndRest();

private:
    void scanPlain();
    void finalizeToken(qsizetype nextPosition, bool processSyntax);
    void appendToken(int type, QString &&content, qsizetype position, qsizetype length);
    [[nodiscard]] int columnOf(qsizetype position) const;
    [[nodiscard]] bool blockStandsAlone() const;
    bool trimLineOfBlock(qsizetype lineEnd);

    QString m_templateString;
    Answers m_answers = Answers::ByLength;
    bool m_directScan = true;
    bool m_textAsViews = false;
    QList<Token> m_tokenList;
    int m_lineCount = 0;
    // Positions in the text; qsizetype like QString's own, so that no text
    // is too long for them.
    qsizetype m_upto = 0;                 // the unit being processed
    qsizetype m_processedUpto = 0;        // everything before it is cut or dropped
    qsizetype m_startSyntaxPosition = -1; // the second unit of the opening delimiter
    qsizetype m_endSyntaxPosition = -1;   // just past the closing }
    qsizetype m_newlinePosition = -1;     // the newline marked last
    qsizetype m_lineStart = 0;            // the first unit after the last newline counted
};

} // namespace Torvo

#endif // TORVO_LEXER_P_H
