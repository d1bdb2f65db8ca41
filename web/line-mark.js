// One line of the editor marked, as the machine's PC is in the Run tab and
// the walk's step in the Steps tab: a field that follows the text's
// changes, and the effects that move the mark to a line (null for none)
// and, when asked, bring that line into view.
import { StateEffect, StateField } from "@codemirror/state";
import { Decoration, EditorView } from "@codemirror/view";

export function lineMark(spec) {
  const move = StateEffect.define();
  const field = StateField.define({
    create: () => Decoration.none,
    update(marks, transaction) {
      marks = marks.map(transaction.changes);
      for (const effect of transaction.effects) {
        if (!effect.is(move)) continue;
        const line = effect.value;
        const doc = transaction.state.doc;
        marks = line === null || line < 1 || line > doc.lines ? Decoration.none
          : Decoration.set([Decoration.line(spec).range(doc.line(line).from)]);
      }
      return marks;
    },
    provide: (marks) => EditorView.decorations.from(marks),
  });
  const effects = (view, line, scroll) => {
    const list = [move.of(line)];
    if (scroll && line !== null && line >= 1 && line <= view.state.doc.lines) {
      list.push(EditorView.scrollIntoView(view.state.doc.line(line).from, { y: "nearest" }));
    }
    return list;
  };
  return { field, effects };
}
