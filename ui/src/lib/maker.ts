// The maker's addresses that the interface shows or opens.
export const MAKER_WEB_SITE = 'https://vektorik.com';
export const DOWNLOAD_PAGE = 'https://vektorik.com/configurator';
export const SUPPORT_EMAIL = 'support@vektorik.com';
export const PRIVACY_PAGE = 'https://vektorik.com/privacy';
export const COMMUNITY_INVITE = 'https://discord.gg/vektorik';
