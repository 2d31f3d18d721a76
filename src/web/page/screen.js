// The screen a game needs: all of it, turned sideways, and a history entry of the page's
// own that a stray back-swipe from the screen's edge uses up instead of leaving the page.

export class PlayScreen {
  // history: window.history; root: the document's element; orientation: screen.orientation.
  constructor({ history, root, orientation }) {
    this.history = history;
    this.root = root;
    this.orientation = orientation;
    this.taken = false;
  }

  // On the first touch (a user activation, which full screen needs): the history entry,
  // full screen and then the landscape lock.
  take() {
    if (this.taken) return;
    this.taken = true;
    this.pushEntry();
    const root = this.root;
    try {
      const request = root.requestFullscreen && root.requestFullscreen({ navigationUI: 'hide' });
      if (request && request.then) {
        request.then(() => this.orientation && this.orientation.lock && this.orientation.lock('landscape'))
          .catch(() => {});
      }
    } catch { /* not offered here (iPhone): the page works as it is */ }
  }

  // The page's entry was used up (a back-swipe): another takes its place.
  pushEntry() {
    try { this.history.pushState({ corvane: 'pad' }, ''); } catch { /* not offered here */ }
  }
}

// Whether the controls moved under the fingers since it last answered: the window was
// turned or resized, or the upright-phone notice covers them. size() gives the window's
// size as text, upright() whether the phone is held upright.
export function geometryWatch(size, upright) {
  let last = size();
  return () => {
    const current = size();
    if (current === last && !upright()) return false;
    last = current;
    return true;
  };
}
