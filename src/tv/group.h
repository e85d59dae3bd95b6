#pragma once

// TGroup: a view made of subviews. It owns them: ownership comes in through
// Insert as a std::unique_ptr and leaves through Remove (given back) or
// Delete (destroyed). The order of insertion is the Tab order and the
// drawing order: the view inserted last lies on top.

#include <concepts>
#include <functional>
#include <memory>
#include <vector>

#include "tv/view.h"

// The number of modal loops (ExecView) running now, 0 in the main loop. Views
// closed meanwhile are destroyed only once it is back to 0.
int ExecViewDepth();

class TGroup : public TView {
 public:
  explicit TGroup(const TRect& bounds);
  // Loads the view's fields, then the subviews in insertion order, then the
  // index of the current one.
  explicit TGroup(TStream& s);
  ~TGroup() override;
  static constexpr std::uint16_t kStreamType = 6;
  static std::unique_ptr<TGroup> Load(TStream& s);
  void Store(TStream& s) const override;

  // Inserts the view on top of the others and hands back a plain pointer to
  // it. A selectable, visible view becomes the current one.
  TView* Insert(std::unique_ptr<TView> view);
  template <class T>
  T* Insert(std::unique_ptr<T> view) {
    T* raw = view.get();
    Insert(std::unique_ptr<TView>(std::move(view)));
    return raw;
  }
  // Inserts `view` just below `target` (null: on top).
  TView* InsertBefore(std::unique_ptr<TView> view, TView* target);
  // Takes the view out of the group and gives it back to the caller. A
  // modal view whose loop runs (ExecView) ends it with cmCancel; the caller
  // must keep it alive until that loop has returned.
  std::unique_ptr<TView> Remove(TView* view);
  // Takes the view out of the group and destroys it; a modal view whose loop
  // runs is ended with cmCancel and destroyed once the program is back in its
  // main loop.
  void Delete(TView* view);

  // Runs `view` modally in this group and returns the command that ended it
  // (EndModal). The group takes the view for the run: it is inserted on top
  // and made current, and when its loop ends it is taken out again and given
  // back in `view`, also when an exception ends the run. Closing the view
  // (TWindow::Close) ends its loop with cmCancel. A view taken out of the
  // group while it runs (Remove, Delete) ends its loop with cmCancel too;
  // `view` is then null, the view being the remover's (Delete destroys it
  // only once the program is back in its main loop). A null `view` gives
  // cmCancel at once.
  TCommand ExecView(std::unique_ptr<TView>& view);
  template <class T>
  requires(std::derived_from<T, TView> && !std::same_as<T, TView>) TCommand
      ExecView(std::unique_ptr<T>& view) {
    std::unique_ptr<TView> run(view.release());
    struct GiveBack {
      std::unique_ptr<TView>& run;
      std::unique_ptr<T>& view;
      ~GiveBack() { view.reset(static_cast<T*>(run.release())); }
    } give_back{run, view};
    return ExecView(run);
  }
  TCommand Execute() override;
  void EndModal(TCommand command) override;
  bool Valid(TCommand command) override;

  void Draw() override;
  void Redraw();
  void HandleEvent(TEvent& event) override;
  void ChangeBounds(const TRect& bounds) override;
  void SetState(std::uint16_t state_flags, bool enable) override;
  void GetEvent(TEvent& event) override;
  void PutEvent(const TEvent& event) override;

  std::size_t DataSize() override;
  void GetData(void* rec) override;
  void SetData(const void* rec) override;

  // Calls `fn` for every subview in insertion order. The subviews must not be
  // inserted or removed meanwhile.
  void ForEach(const std::function<void(TView*)>& fn);
  // The first subview (in insertion order) for which `pred` holds, or null.
  TView* FirstThat(const std::function<bool(TView*)>& pred);
  // The topmost visible subview under a point in this group's coordinates.
  TView* ViewAt(TPoint local);

  TView* Current() const { return current_; }
  void SetCurrent(TView* view, TSelectMode mode);
  // The subview whose cursor place stands for the group's in place of the
  // current view's, until the current view changes: a message box's text
  // while the box opens, the highlighted entry while the menus run. Null,
  // the default, leaves the place to the current view. Taking the view out
  // of the group clears it.
  void SetCursorHolder(TView* view) { cursor_holder_ = view; }
  TView* CursorHolder() const { return cursor_holder_; }
  // The view of the focused chain below this group whose cursor place is
  // the group's: the cursor holder if there is one, else the current view.
  TView* CursorChild() const { return cursor_holder_ != nullptr ? cursor_holder_ : current_; }
  // Moves the focus to the next (forwards) or previous selectable subview.
  void SelectNext(bool forwards);
  bool FocusNext(bool forwards);
  void ResetCurrent();
  TView* First() const { return subviews_.empty() ? nullptr : subviews_.front().get(); }
  TView* Last() const { return subviews_.empty() ? nullptr : subviews_.back().get(); }
  const std::vector<std::unique_ptr<TView>>& Subviews() const { return subviews_; }
  int IndexOf(const TView* view) const;

  std::uint16_t GetHelpCtx() override;

  // The command that ends the group's modal loop, 0 while it runs.
  TCommand endState = 0;

  // The phase of event handling: pre-process views see an event before the
  // current view, post-process views after it.
  enum class Phase { Focused, PreProcess, PostProcess };
  Phase phase = Phase::Focused;

 protected:
  // The screen buffer that the views of this group draw into.
  virtual TScreenBuffer* ScreenBuffer();

 private:
  friend class TView;
  TView* FindNext(bool forwards) const;
  void DrawSubview(TView* view);

  std::vector<std::unique_ptr<TView>> subviews_;
  TView* current_ = nullptr;
  TView* cursor_holder_ = nullptr;
};
