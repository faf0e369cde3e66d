#pragma once
// While assistive tools are on, the engine gives every node of a page's
// accessibility tree a plain QObject, hung under the page's view, and never
// deletes it when the node goes: over a day of page loads they pile up in the
// view (some hundreds per page). This gives back those of nodes that are gone.

class QWidget;

// Deletes the plain objects hung directly under `view` whose whole subtree no
// accessible interface stands for any longer (the trees of pages left behind);
// the live page's tree and every other child stay. Returns how many objects went.
int ReleaseStaleAccessibleObjects(QWidget* view);
