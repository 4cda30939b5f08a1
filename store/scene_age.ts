// How long ago a scene was modified, as the scene panel and the home
// screen say it. Each step divides the rounded value of the step before
// and rounds to the nearest whole number, halves upwards: 89.6 seconds
// count as 2 minutes, 36 hours as 2 days.

interface Age {
  seconds: number;
  minutes: number;
  hours: number;
  days: number;
}

function ageOf(modified: number, now: number): Age {
  const seconds = Math.round((now - modified) / 1000);
  const minutes = Math.round(seconds / 60);
  const hours = Math.round(minutes / 60);
  const days = Math.round(hours / 24);
  return { seconds, minutes, hours, days };
}

// The age under a scene panel row: "just now", "5 min ago", "3 hr ago",
// "1 day ago", "12 days ago".
export function panelRelativeTime(modified: number, now: number = Date.now()): string {
  const a = ageOf(modified, now);
  if (a.seconds < 60) return "just now";
  if (a.minutes < 60) return `${a.minutes} min ago`;
  if (a.hours < 24) return `${a.hours} hr ago`;
  return a.days === 1 ? `${a.days} day ago` : `${a.days} days ago`;
}

// The age on a home-screen tile: "Just now", "5 min ago", "3 hr ago",
// "Yesterday", "4 days ago", and from a week on the date itself in the
// user's locale.
export function homeRelativeTime(modified: number, now: number = Date.now(), locale?: string): string {
  const a = ageOf(modified, now);
  if (a.seconds < 60) return "Just now";
  if (a.minutes < 60) return `${a.minutes} min ago`;
  if (a.hours < 24) return `${a.hours} hr ago`;
  if (a.days === 1) return "Yesterday";
  if (a.days < 7) return `${a.days} days ago`;
  return new Date(modified).toLocaleDateString(locale, { dateStyle: "short" });
}
