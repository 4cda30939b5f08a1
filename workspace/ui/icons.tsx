// The workspace's pictograms: thin outlines on a 24-unit grid, drawn in the
// text colour around them. Each drawing is made once, here, and every
// place that shows an icon inserts the same drawing; where an icon shows
// larger or smaller, the style sheet sizes it.
import type { ComponentChildren, VNode } from "preact";

export interface IconProps {
  children: ComponentChildren;
  // Width and height in pixels.
  size?: number;
}

// The one frame of every icon.
export function Icon({ children, size = 17 }: IconProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="1.7"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {children}
    </svg>
  );
}

// Nine dots of the grid setting, row by row.
const gridDots = [7, 12, 17].flatMap((y) => [7, 12, 17].map((x) => <circle cx={x} cy={y} r="1.3" />));

export const icons = {
  callout: (
    <Icon>
      <rect x="9" y="3" width="12" height="9" rx="1" />
      <path d="M9 10 3 20m0 0 1-6m-1 6 6-2M12 6h6M12 9h4" />
    </Icon>
  ),
  cloud: (
    <Icon>
      <path d="M6 18c-5 0-5-6-2-7-2-4 3-7 6-4 1-5 8-4 8 0 5-1 7 5 3 7 2 5-4 7-7 4-2 4-7 3-8 0z" />
    </Icon>
  ),
  blockarrow: (
    <Icon>
      <path d="M3 8h11V4l8 8-8 8v-4H3z" />
    </Icon>
  ),
  ribbon: (
    <Icon>
      <path d="M2 6h15l6 6-6 6H2l6-6z" />
    </Icon>
  ),
  search: (
    <Icon>
      <circle cx="10.5" cy="10.5" r="6.5" />
      <path d="m16 16 5 5" />
    </Icon>
  ),
  library: (
    <Icon>
      <rect x="3" y="4" width="7" height="16" rx="1.5" />
      <path d="m14 4 5-1 3 16-5 1zM6 8h1M6 16h1M15 8l5-1" />
    </Icon>
  ),
  sliders: (
    <Icon>
      <path d="M4 7h5M13 7h7M4 17h9M17 17h3" />
      <circle cx="11" cy="7" r="2" />
      <circle cx="15" cy="17" r="2" />
    </Icon>
  ),
  keyboard: (
    <Icon>
      <rect x="2" y="5" width="20" height="14" rx="2" />
      <path d="M6 9h.01M10 9h.01M14 9h.01M18 9h.01M6 13h.01M10 13h.01M14 13h.01M18 13h.01M8 16h8" />
    </Icon>
  ),
  fit: (
    <Icon>
      <path d="M8 3H3v5M16 3h5v5M21 16v5h-5M8 21H3v-5" />
      <rect x="7" y="7" width="10" height="10" rx="1" />
    </Icon>
  ),
  minus: (
    <Icon>
      <path d="M5 12h14" />
    </Icon>
  ),
  select: (
    <Icon>
      <path d="M5 3l6 16 2.2-6.5L19 11z" />
    </Icon>
  ),
  pencil: (
    <Icon>
      <path d="M3 21l3-1 12-12-2-2L4 18zM15 6l3 3" />
    </Icon>
  ),
  line: (
    <Icon>
      <path d="M4 20L20 4" />
    </Icon>
  ),
  spline: (
    <Icon>
      <path d="M3 16c3 0 3-8 6-8s3 8 6 8 3-8 6-8" />
    </Icon>
  ),
  arrow: (
    <Icon>
      <path d="M4 20L20 4M20 4h-7M20 4v7" />
    </Icon>
  ),
  rect: (
    <Icon>
      <rect x="4" y="6" width="16" height="12" rx="2" />
    </Icon>
  ),
  circle: (
    <Icon>
      <circle cx="12" cy="12" r="8" />
    </Icon>
  ),
  triangle: (
    <Icon>
      <path d="M12 5l8 14H4z" />
    </Icon>
  ),
  diamond: (
    <Icon>
      <path d="M12 3l9 9-9 9-9-9z" />
    </Icon>
  ),
  polygon: (
    <Icon>
      <path d="M12 3l8 6-3 10H7L4 9z" />
    </Icon>
  ),
  ngon: (
    <Icon>
      <path d="M12 3l7.8 4.5v9L12 21l-7.8-4.5v-9z" />
    </Icon>
  ),
  text: (
    <Icon>
      <path d="M5 5h14M12 5v14M9 19h6" />
    </Icon>
  ),
  eraser: (
    <Icon>
      <path d="M4 16l7-7 6 6-4 4H8zM14 7l3-3 4 4-3 3" />
    </Icon>
  ),
  undo: (
    <Icon>
      <path d="M9 7L4 12l5 5M4 12h11a5 5 0 0 1 0 10h-3" />
    </Icon>
  ),
  redo: (
    <Icon>
      <path d="M15 7l5 5-5 5M20 12H9a5 5 0 0 0 0 10h3" />
    </Icon>
  ),
  export: (
    <Icon>
      <path d="M12 15V4M8 8l4-4 4 4M5 15v4a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1v-4" />
    </Icon>
  ),
  gridDot: <Icon>{gridDots}</Icon>,
  link: (
    <Icon>
      <path d="M9 12h6M8 8a4 4 0 0 0 0 8h1M16 8a4 4 0 0 1 0 8h-1" />
    </Icon>
  ),
  unlink: (
    <Icon>
      <path d="M8 8a4 4 0 0 0 0 8h1M16 8a4 4 0 0 1 0 8h-1M4 4l16 16" />
    </Icon>
  ),
  share: (
    <Icon>
      <circle cx="18" cy="5" r="2.5" />
      <circle cx="6" cy="12" r="2.5" />
      <circle cx="18" cy="19" r="2.5" />
      <path d="M8.2 10.8l7.6-4.6M8.2 13.2l7.6 4.6" />
    </Icon>
  ),
  frame: (
    <Icon>
      <rect x="3" y="7" width="18" height="13" rx="1.5" />
      <path d="M3 7h7l-1.5-3H3z" />
    </Icon>
  ),
  home: (
    <Icon>
      <path d="M4 11l8-7 8 7M6 9.5V20h12V9.5M10 20v-5h4v5" />
    </Icon>
  ),
  import: (
    <Icon>
      <path d="M12 3v10M8 9l4 4 4-4M5 17v2a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2v-2" />
    </Icon>
  ),
  scenes: (
    <Icon>
      <rect x="3" y="3" width="13" height="13" rx="2" />
      <path d="M8 19h11a2 2 0 0 0 2-2V8" />
    </Icon>
  ),
  plus: (
    <Icon>
      <path d="M12 5v14M5 12h14" />
    </Icon>
  ),
  dots: (
    <Icon>
      <circle cx="5" cy="12" r="1.4" />
      <circle cx="12" cy="12" r="1.4" />
      <circle cx="19" cy="12" r="1.4" />
    </Icon>
  ),
  sun: (
    <Icon>
      <circle cx="12" cy="12" r="4" />
      <path d="M12 2v2M12 20v2M2 12h2M20 12h2M5 5l1.5 1.5M17.5 17.5L19 19M19 5l-1.5 1.5M6.5 17.5L5 19" />
    </Icon>
  ),
  moon: (
    <Icon>
      <path d="M20 14a8 8 0 1 1-9.5-9.5 6 6 0 0 0 9.5 9.5z" />
    </Icon>
  ),
  magnet: (
    <Icon>
      <path d="M6 4v7a6 6 0 0 0 12 0V4" />
      <path d="M6 4H3v3h3M18 4h3v3h-3" />
      <path d="M6 11h3M15 11h3" />
    </Icon>
  ),
  image: (
    <Icon>
      <rect x="3" y="4" width="18" height="16" rx="2" />
      <circle cx="8.5" cy="9" r="1.6" />
      <path d="M21 16l-5-5-6 6-3-3-4 4" />
    </Icon>
  ),
  paintBucket: (
    <Icon>
      <path d="M5 11l6-6 7 7-6 6a2 2 0 0 1-3 0l-4-4a2 2 0 0 1 0-3z" />
      <path d="M11 5L9 3" />
      <path d="M19 15c0 1.5 1 2.5 1 2.5s1-1 1-2.5a1 1 0 0 0-2 0z" />
    </Icon>
  ),
  external: (
    <Icon>
      <path d="M14 4h6v6M20 4l-9 9M18 13v5a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5" />
    </Icon>
  ),
  close: (
    <Icon>
      <path d="M6 6l12 12M18 6L6 18" />
    </Icon>
  ),
  trash: (
    <Icon>
      <path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6" />
    </Icon>
  ),
} satisfies Record<string, VNode>;

export type IconName = keyof typeof icons;
